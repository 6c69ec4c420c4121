// What an entry costs when there are many: whole processes, rounds interleaved.
//  - against zip, on an archive zip made of a tree of N small files (N =
//    20,000 and 60,000 by default): `add --update` of the unchanged tree
//    beside `zip -r -u`, and the add of 1,000 new files beside `zip -r`;
//  - scaling, on tarvo-cli's own archives of 1,000, 10,000 and 100,000 small
//    files: each job's time per entry at every count, and the largest count's
//    per-entry time over the smallest's (1 is linear; start-up costs make it less).
// Peak memory comes with every figure.
//
//   bench_entries [--rounds N] [--work DIR] [--peer N,N...] [--scale N,N...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/interleaved_rounds.h"
#include "support/process_probe.h"

namespace fs = std::filesystem;

namespace {

// N files of 40 to 400 bytes of text in folders of 100.
std::string MakeTree(const std::string& work, int files) {
    // The count is part of the name, so trees of different sizes stand side by side and each is
    // built once.
    const std::string dir = work + "/tree-" + std::to_string(files);
    if (fs::exists(dir + ".complete")) return dir;
    fs::remove_all(dir);
    for (int i = 0; i < files; ++i) {
        // At most 100 files to a folder and 100 folders to a group: file 12,345 becomes
        // m1/p23/f12345.txt, and file 0 is m0/p0/f0.txt, the name the delete job in Scaling relies
        // on.
        const std::string folder = dir + "/m" + std::to_string(i / 10000) + "/p" + std::to_string(i / 100 % 100);
        // Files are made in rising order, so the first of each hundred creates the folder for the
        // other 99.
        if (i % 100 == 0) fs::create_directories(folder);
        std::string text = "file " + std::to_string(i) + "\n";
        // The length goes round with the number: file 9 has only its first line, file 17 has eight
        // more.
        for (int k = 0; k < i % 9; ++k) text += "a line that comes back " + std::to_string(k) + "\n";
        std::ofstream(folder + "/f" + std::to_string(i) + ".txt", std::ios::binary) << text;
    }
    std::ofstream(dir + ".complete");
    return dir;
}

// Makes the 1,000 files that both parts add to existing archives. Their names begin with "new/",
// which no tree uses, so adding them brings new entries and replaces none.
std::string MakeNewFiles(const std::string& work) {
    const std::string dir = work + "/new";
    if (fs::exists(dir + ".complete")) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 1000; ++i)
        std::ofstream(dir + "/n" + std::to_string(i) + ".txt", std::ios::binary) << "new file " << i << "\n";
    std::ofstream(dir + ".complete");
    return dir;
}

// Runs a set-up command outside the rounds, so its time enters no figure.
void Must(const std::vector<std::string>& argv, const std::string& dir, std::vector<int> accepted = {0}) {
    bench::Command command(argv, dir, std::move(accepted));
    command();
}

// Splits a list at its commas: "10,20" finds the comma at 2 and takes 10, then goes on from 3 to
// the end and takes 20. An empty text gives no counts, which makes main skip that part.
std::vector<int> Counts(const std::string& text) {
    std::vector<int> counts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        counts.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return counts;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

// Compares both programs on one archive made by zip. Each run starts from a new copy of it, so
// neither program gains from what an earlier run wrote.
void AgainstZip(const std::string& work, int rounds, int files) {
    const std::string tree = MakeTree(work, files);
    const std::string treeName = fs::path(tree).filename().string();
    const std::string newName = fs::path(MakeNewFiles(work)).filename().string();
    const std::string base = work + "/zip-" + std::to_string(files) + ".zip";
    // Run in the work folder with a relative name, so entries begin with the tree's own folder.
    // The updates below name the tree in the same way, and so match its entries instead of adding
    // them again.
    if (!fs::exists(base)) Must({"zip", "-q", "-r", "-6", base, treeName}, work);
    const std::string ours = work + "/ours.zip", theirs = work + "/theirs.zip";
    auto copyBase = [&](const std::string& to) {
        // The copy must overwrite: the update and the add share one target, and the copy undoes
        // what the other did to it.
        return [&base, to] { fs::copy_file(base, to, fs::copy_options::overwrite_existing); };
    };
    // An unchanged tree: nothing to do, which both report with an exit status of their own.
    bench::Command update({TARVO_CLI_PATH, "add", ours, treeName, "--recurse", "--update", "-q"}, work, {0, 1});
    // 12 is zip's status when it has nothing to do, the expected result here and so no failure.
    bench::Command zipUpdate({"zip", "-q", "-r", "-u", theirs, treeName}, work, {0, 12});
    // Level 6 on both sides, to match the -6 given to zip.
    bench::Command addInto({TARVO_CLI_PATH, "add", ours, newName, "--recurse", "--level", "6", "-q"}, work);
    bench::Command zipAddInto({"zip", "-q", "-r", "-6", theirs, newName}, work);
    // All four commands share the same rounds, so a slow spell of the machine falls on both
    // programs.
    bench::InterleavedRounds r;
    const auto a = r.Add([&] { update(); }, copyBase(ours));
    const auto b = r.Add([&] { zipUpdate(); }, copyBase(theirs));
    const auto c = r.Add([&] { addInto(); }, copyBase(ours));
    const auto d = r.Add([&] { zipAddInto(); }, copyBase(theirs));
    r.Run(rounds);
    // Each ratio pairs the two commands of the same job: a with b here, c with d below.
    std::printf("%7d %-22s %9.3fs %9.3fs %7.3f %8.1f / %6.1f\n", files, "update, unchanged", r.MedianSeconds(a),
                r.MedianSeconds(b), r.MedianRatio(a, b), MiB(update.PeakKiB()), MiB(zipUpdate.PeakKiB()));
    std::printf("%7d %-22s %9.3fs %9.3fs %7.3f %8.1f / %6.1f\n", files, "add 1,000 new files", r.MedianSeconds(c),
                r.MedianSeconds(d), r.MedianRatio(c, d), MiB(addInto.PeakKiB()), MiB(zipAddInto.PeakKiB()));
    fs::remove(ours);
    fs::remove(theirs);
}

// Runs six jobs at every count. One index k ties together the count, its archive, output folder
// and copy, and the command and id inside each job, so all these lists must be filled in the same
// order.
void Scaling(const std::string& work, int rounds, const std::vector<int>& counts) {
    struct Job {
        const char* name;
        std::vector<bench::Command> commands;  // one per count
        std::vector<std::size_t> ids;
    };
    // Only the last part of the path, since the commands run in the work folder.
    const std::string newName = fs::path(MakeNewFiles(work)).filename().string();
    std::vector<std::string> archives, outs, copies;
    std::vector<Job> jobs = {{"list", {}, {}},   {"test", {}, {}},   {"extract", {}, {}},
                             {"update", {}, {}}, {"add into", {}, {}}, {"delete one", {}, {}}};
    for (int files : counts) {
        const std::string tree = fs::path(MakeTree(work, files)).filename().string();
        const std::string archive = work + "/scale-" + std::to_string(files) + ".zip";
        // Kept after the run and reused by the next, unlike the copies and output folders, which
        // are removed at the end.
        if (!fs::exists(archive)) Must({TARVO_CLI_PATH, "add", archive, tree, "--recurse", "--level", "6", "-q"}, work);
        archives.push_back(archive);
        outs.push_back(work + "/out-" + std::to_string(files));
        copies.push_back(work + "/copy-" + std::to_string(files) + ".zip");
        // Refers into the vector, so it holds only until the next push_back; its uses all lie
        // within this turn of the loop.
        const std::string& copy = copies.back();
        // The fixed indices follow the order of names in jobs: list, test, extract, update, add
        // into, delete one.
        jobs[0].commands.emplace_back(std::vector<std::string>{TARVO_CLI_PATH, "list", archive}, work);
        jobs[1].commands.emplace_back(std::vector<std::string>{TARVO_CLI_PATH, "test", archive, "-q"}, work);
        jobs[2].commands.emplace_back(
            std::vector<std::string>{TARVO_CLI_PATH, "extract", archive, "--to", outs.back(), "-q"}, work);
        jobs[3].commands.emplace_back(
            std::vector<std::string>{TARVO_CLI_PATH, "add", copy, tree, "--recurse", "--update", "-q"}, work,
            std::vector<int>{0, 1});
        jobs[4].commands.emplace_back(
            std::vector<std::string>{TARVO_CLI_PATH, "add", copy, newName, "--recurse", "--level", "6", "-q"}, work);
        // The name of the first file of every tree.
        jobs[5].commands.emplace_back(
            std::vector<std::string>{TARVO_CLI_PATH, "delete", copy, tree + "/m0/p0/f0.txt", "-q"}, work);
    }
    std::printf("\n%-11s", "job");
    for (int files : counts) std::printf(" %9d entries (us/entry, MiB)", files);
    std::printf("  last/first per entry\n");
    for (Job& job : jobs) {
        // New rounds for each job, so the counts of one job are interleaved with each other but
        // not with other jobs.
        bench::InterleavedRounds r;
        // True for the three jobs that write to the archive. Without a new copy, the second delete
        // would look for an entry that is already gone, and each add would start from a changed
        // archive.
        const bool needsCopy = std::string(job.name) != "list" && std::string(job.name) != "test" &&
                               std::string(job.name) != "extract";
        for (std::size_t k = 0; k < counts.size(); ++k) {
            std::function<void()> prepare;
            if (needsCopy)
                prepare = [&, k] { fs::copy_file(archives[k], copies[k], fs::copy_options::overwrite_existing); };
            else if (std::string(job.name) == "extract")
                prepare = [&, k] { fs::remove_all(outs[k]); };
            // k is captured by value because the commands run only in Run, after this loop has
            // ended. The job can be a reference, as jobs no longer grows.
            job.ids.push_back(r.Add([&job, k] { job.commands[k](); }, prepare));
        }
        r.Run(rounds);
        std::printf("%-11s", job.name);
        std::vector<double> perEntry;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const double seconds = r.MedianSeconds(job.ids[k]);
            // In microseconds: 0.5 s for 10,000 entries is 50 us each.
            perEntry.push_back(seconds / counts[k] * 1e6);
            std::printf(" %8.3fs %8.2f us %7.1f MiB     ", seconds, perEntry.back(), MiB(job.commands[k].PeakKiB()));
        }
        // Last over first in the order given, so the counts should rise. With 0.05 s for 1,000
        // entries (50 us) and 2 s for 100,000 (20 us) it prints 0.400; a single count prints
        // 1.000.
        std::printf("  %.3f\n", perEntry.back() / perEntry.front());
    }
    for (const auto& out : outs) fs::remove_all(out);
    for (const auto& copy : copies) fs::remove(copy);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string work = (fs::temp_directory_path() / "tarvo-bench-entries").string();
    std::vector<int> peer = {20000, 60000}, scale = {1000, 10000, 100000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and steps over it, or gives an empty string when there is none,
        // so a closing --peer leaves no counts to compare.
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--rounds") rounds = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--work") work = value();
        else if (arg == "--peer") peer = Counts(value());
        else if (arg == "--scale") scale = Counts(value());
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    fs::create_directories(work);
    // The widths fit the rows of AgainstZip, where a time of nine characters and its "s" fill a
    // column of ten.
    std::printf("%d usable cores\n%7s %-22s %10s %10s %7s %17s\n", bench::UsableCores(), "entries", "job",
                "tarvo-cli", "zip", "ratio", "peak MiB ours/zip");
    for (int files : peer) AgainstZip(work, rounds, files);
    // Scaling divides the last figure by the first, so it needs at least one count.
    if (!scale.empty()) Scaling(work, rounds, scale);
    std::printf("\nratios: tarvo-cli's time over zip's, the median of the rounds' own ratios (below 1 is faster)\n");
    return 0;
}
