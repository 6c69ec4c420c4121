// Every core against 7-Zip: `tarvo-cli add`, `test` and `extract` beside
// `7zz a -tzip -mx5 -mmt=on`, `7zz t` and `7zz x`, whole processes, rounds
// interleaved, on two trees: the system's headers with its libraries of 0.2 to
// 8 MB (work that divides: no member is large) and 20,000 small text files.
// Both test and extract the archive 7-Zip made; the add also compares sizes.
// Run it under taskset to fix the cores (the children inherit them).
//
//   bench_cores [--rounds N] [--work DIR] [--level N] [--threads N] [--tree system|small] [--one-thread]
//
// --threads goes to tarvo-cli (default: its own, every usable core);
// --one-thread adds tarvo-cli --threads 1 as a further contender.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/interleaved_rounds.h"
#include "support/process_probe.h"

namespace fs = std::filesystem;

namespace {

// What the command line can change. Level and threads stay text because they are only passed on to
// tarvo-cli; with threads empty the option is left out altogether.
struct Settings {
    int rounds = 5;
    std::string work = (fs::temp_directory_path() / "tarvo-bench-cores").string();
    std::string level = "9";
    std::string threads;
    std::string tree;  // empty: both
    bool oneThread = false;
};

struct TreeFacts {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

// Counts what is really on disk, since the system tree differs from one machine to the next and
// the heading should show what was measured.
TreeFacts Measure(const std::string& dir) {
    TreeFacts facts;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++facts.files, facts.bytes += e.file_size();
    return facts;
}

// The system's headers, and its libraries of 0.2 to 8 MB (no links).
void MakeSystemTree(const std::string& dir) {
    // The mark is written last, so a tree whose making was interrupted has none and is removed and
    // built anew. A finished tree is reused by later runs with the same work folder.
    if (fs::exists(dir + ".complete")) return;
    fs::remove_all(dir);
    fs::create_directories(dir + "/lib");
    std::error_code ec;
    // With an error code a failed copy does not throw. Measure then counts the files that did
    // arrive.
    fs::copy("/usr/include", dir + "/include", fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    for (const auto& e : fs::directory_iterator("/usr/lib/x86_64-linux-gnu")) {
        // The link test comes first because is_regular_file follows links: a library reached by
        // two linked names would otherwise be copied more than once.
        if (e.is_symlink() || !e.is_regular_file()) continue;
        const auto size = e.file_size();
        if (size >= 200'000 && size <= 8'000'000) fs::copy_file(e.path(), dir + "/lib/" + e.path().filename().string());
    }
    std::ofstream(dir + ".complete");  // the mark lives beside the tree, not in it
}

// 200 folders of 100 text files of 200 to 3,200 bytes.
void MakeSmallTree(const std::string& dir) {
    if (fs::exists(dir + ".complete")) return;
    fs::remove_all(dir);
    const char* words[] = {"archive ", "entry ", "deflate ", "header ", "central ", "record\n", "stub ", "window "};
    // A fixed seed gives the same text on every run, so archive sizes can be compared between
    // runs. Each step picks one of the eight words by bits 16 to 18, as the lowest bits of such a
    // generator repeat after very few steps.
    unsigned seed = 12345;
    for (int d = 0; d < 200; ++d) {
        const std::string folder = dir + "/d" + std::to_string(d);
        fs::create_directories(folder);
        for (int f = 0; f < 100; ++f) {
            std::string text;
            // Sizes climb by one byte per file and wrap: file 0 has 200 bytes, file 2,999 has
            // 3,199, and file 3,000 (folder 30, file 0) is back at 200.
            const std::size_t size = 200 + (d * 100 + f) % 3000;
            while (text.size() < size) text += words[(seed = seed * 1103515245u + 12345u) >> 16 & 7];
            // The last word usually runs past the size and is cut to fit.
            text.resize(size);
            std::ofstream(folder + "/f" + std::to_string(f) + ".txt", std::ios::binary) << text;
        }
    }
    std::ofstream(dir + ".complete");
}

// Measures one tree in three jobs whose order matters: test and extract both read the archive that
// 7zz leaves behind in the last round of add, so add has to run first.
void Compare(const Settings& s, const std::string& name, const std::string& tree) {
    const TreeFacts facts = Measure(tree);
    const std::string ours = s.work + "/ours.zip", theirs = s.work + "/7zz.zip";
    const std::string outOurs = s.work + "/out-ours", outTheirs = s.work + "/out-7zz";
    std::vector<std::string> threads;
    if (!s.threads.empty()) threads = {"--threads", s.threads};
    // Takes argv by value and returns the longer copy, so one base command can serve both the
    // chosen thread count and the single thread.
    auto with = [](std::vector<std::string> argv, const std::vector<std::string>& more) {
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    };
    // Run inside the tree with "." as the source, as 7zz is below, so both store the same relative
    // names.
    const std::vector<std::string> add = {TARVO_CLI_PATH, "add", ours, ".", "--recurse", "--level", s.level, "-q"};
    bench::Command addOurs(with(add, threads), tree), addOne(with(add, {"--threads", "1"}), tree);
    bench::Command addTheirs({"7zz", "a", "-tzip", "-mx5", "-mmt=on", theirs, "."}, tree);
    const std::vector<std::string> test = {TARVO_CLI_PATH, "test", theirs, "-q"};
    bench::Command testOurs(with(test, threads)), testOne(with(test, {"--threads", "1"}));
    bench::Command testTheirs({"7zz", "t", theirs});
    const std::vector<std::string> extract = {TARVO_CLI_PATH, "extract", theirs, "--to", outOurs, "-q"};
    bench::Command extractOurs(with(extract, threads)), extractOne(with(extract, {"--threads", "1"}));
    // 7-Zip wants the folder joined to -o, with no space between.
    bench::Command extractTheirs({"7zz", "x", "-o" + outTheirs, theirs});

    // Removes the archive before a run, because 7zz would update an existing one instead of making
    // it. The returned function holds its own copy of the path, as it is stored in a job and
    // called later.
    auto fresh = [](const std::string& path) { return [path] { fs::remove_all(path); }; };
    // Leaves an existing, empty folder, so no extraction meets the files of the round before,
    // where 7zz would stop to ask about overwriting.
    auto empty = [](const std::string& path) {
        return [path] {
            fs::remove_all(path);
            fs::create_directories(path);
        };
    };
    // Points at the commands above, so the peak memory printed later is read from the same objects
    // that ran. An empty prepare function means there is nothing to set up.
    struct Job {
        const char* name;
        bench::Command* ours;
        bench::Command* one;
        bench::Command* theirs;
        std::function<void()> prepareOurs, prepareTheirs;
    };
    std::vector<Job> jobs = {
        {"add", &addOurs, &addOne, &addTheirs, fresh(ours), fresh(theirs)},
        {"test", &testOurs, &testOne, &testTheirs, {}, {}},
        {"extract", &extractOurs, &extractOne, &extractTheirs, empty(outOurs), empty(outTheirs)},
    };
    // The tree's size is in MB of a million bytes, while the peaks in the table are in MiB.
    std::printf("\n%s: %zu files, %.0f MB; %d usable cores; tarvo-cli --level %s%s\n", name.c_str(), facts.files,
                static_cast<double>(facts.bytes) / 1e6, bench::UsableCores(), s.level.c_str(),
                s.threads.empty() ? "" : (" --threads " + s.threads).c_str());
    std::printf("%-8s %11s %11s %11s %8s %9s %17s\n", "job", "tarvo-cli", "1 thread", "7zz", "ratio", "1 thread",
                "peak MiB ours/7zz");
    for (Job& job : jobs) {
        bench::InterleavedRounds rounds;
        const auto a = rounds.Add([&] { (*job.ours)(); }, job.prepareOurs);
        const auto b = rounds.Add([&] { (*job.theirs)(); }, job.prepareTheirs);
        // Holds a real id only with --one-thread; the printing below tests the same flag before it
        // uses c.
        std::size_t c = 0;
        // Shares the preparation of the first contender, because it writes to the same archive and
        // folder.
        if (s.oneThread) c = rounds.Add([&] { (*job.one)(); }, job.prepareOurs);
        rounds.Run(s.rounds);
        // The ratio need not equal the quotient of the two medians. Ours at 1, 2 and 6 s against
        // 2, 8 and 6 s gives round ratios of 0.5, 0.25 and 1, so 0.5, while the medians 2 and 6
        // would give 0.333.
        std::printf("%-8s %10.3fs %10s %10.3fs %8.3f %9s %8.1f / %6.1f\n", job.name, rounds.MedianSeconds(a),
                    s.oneThread ? (std::to_string(rounds.MedianSeconds(c)).substr(0, 6) + "s").c_str() : "-",
                    rounds.MedianSeconds(b), rounds.MedianRatio(a, b),
                    s.oneThread ? std::to_string(rounds.MedianRatio(c, b)).substr(0, 5).c_str() : "-",
                    static_cast<double>(job.ours->PeakKiB()) / 1024, static_cast<double>(job.theirs->PeakKiB()) / 1024);
        // Made a string first, since == on two char pointers would compare addresses and not text.
        if (std::string(job.name) == "add") {
            // The last round's archives: each contender's own, made from the same tree.
            (*job.ours)();
            const auto ourSize = fs::file_size(ours), theirSize = fs::file_size(theirs);
            std::printf("%-8s %11ju %11s %11ju %8.4f (archive bytes, ours / 7zz)\n", "size",
                        static_cast<std::uintmax_t>(ourSize), "", static_cast<std::uintmax_t>(theirSize),
                        static_cast<double>(ourSize) / static_cast<double>(theirSize));
        }
    }
    fs::remove_all(outOurs);
    fs::remove_all(outTheirs);
    fs::remove(ours);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on, so the loop does not take the value for an option. An option at the very end
        // gets an empty string.
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        // Text that is no number counts as 0 and is raised to 1, so there is at least one round to
        // take a median from.
        if (arg == "--rounds") s.rounds = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--work") s.work = value();
        else if (arg == "--level") s.level = value();
        else if (arg == "--threads") s.threads = value();
        else if (arg == "--tree") s.tree = value();
        else if (arg == "--one-thread") s.oneThread = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    // The trees, their marks and the archives all go in here, so it must exist first.
    fs::create_directories(s.work);
    if (s.tree.empty() || s.tree == "system") {
        MakeSystemTree(s.work + "/system");
        Compare(s, "system headers and libraries", s.work + "/system");
    }
    if (s.tree.empty() || s.tree == "small") {
        MakeSmallTree(s.work + "/small");
        Compare(s, "20,000 small files", s.work + "/small");
    }
    std::printf("\nratios: tarvo-cli's time over 7zz's, the median of the rounds' own ratios (below 1 is faster)\n");
    return 0;
}
