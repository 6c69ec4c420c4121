// Whole-process comparison on archives of many tiny files, made by Info-ZIP zip:
// `tarvo-cli test` against `unzip -tqq`, and `tarvo-cli extract` against
// `unzip -qq`, for each entry count given (default 20,000 and 65,000). Rounds are
// interleaved; each extraction starts from an empty folder (untimed).
//
//   bench_many_small [ROUNDS] [WORK_DIR] [ENTRIES...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/interleaved_rounds.h"
#include "test_support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Files of 20 to 300 bytes of text in folders of 100, as a source tree has them.
std::string MakeArchive(const std::string& work, int entries) {
    const std::string archive = work + "/small-" + std::to_string(entries) + ".zip";
    if (fs::exists(archive)) return archive;
    const std::string src = work + "/src-" + std::to_string(entries);
    fs::remove_all(src);
    for (int i = 0; i < entries; ++i) {
        const std::string dir = src + "/module" + std::to_string(i / 1000) + "/part" + std::to_string(i / 100 % 10);
        if (i % 100 == 0) fs::create_directories(dir);
        std::string text = "file " + std::to_string(i) + " of the tree\n";
        for (int k = 0; k < i % 12; ++k) text += "a line that repeats itself " + std::to_string(k) + "\n";
        std::ofstream(dir + "/f" + std::to_string(i) + ".txt", std::ios::binary) << text;
    }
    // -D: no directory entries, so the entry count is the file count.
    if (test_support::RunProgram({"zip", "-q", "-r", "-D", "-6", archive, "."}, src).exitCode != 0) {
        std::fprintf(stderr, "zip failed\n");
        std::exit(1);
    }
    fs::remove_all(src);
    return archive;
}

void Run(const std::vector<std::string>& argv) {
    const int rc = test_support::RunProgram(argv).exitCode;
    if (rc != 0) {
        std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), rc);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string work = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarvo-bench-small").string();
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {20000, 65000};
    const std::string cli = (fs::path(argv[0]).parent_path() / "tarvo-cli").string();
    fs::create_directories(work);

    std::printf("%8s | %10s %10s %8s | %10s %10s %8s\n", "entries", "test", "unzip -t", "ratio", "extract", "unzip",
                "ratio");
    for (int entries : counts) {
        const std::string archive = MakeArchive(work, entries);
        const std::string ours = work + "/out-ours", theirs = work + "/out-unzip";
        bench::InterleavedRounds r;
        const auto test = r.Add([&] { Run({cli, "test", "-q", archive}); });
        const auto unzipTest = r.Add([&] { Run({"unzip", "-tqq", archive}); });
        const auto extract = r.Add([&] { Run({cli, "extract", "-q", archive, "--to", ours}); },
                                   [&] { fs::remove_all(ours); fs::create_directories(ours); });
        const auto unzipExtract = r.Add([&] { Run({"unzip", "-qq", "-o", archive, "-d", theirs}); },
                                        [&] { fs::remove_all(theirs); fs::create_directories(theirs); });
        Run({cli, "test", "-q", archive});  // the page cache holds the archive for everyone
        r.Run(rounds);
        std::printf("%8d | %9.3fs %9.3fs %8.3f | %9.3fs %9.3fs %8.3f\n", entries, r.MedianSeconds(test),
                    r.MedianSeconds(unzipTest), r.MedianRatio(test, unzipTest), r.MedianSeconds(extract),
                    r.MedianSeconds(unzipExtract), r.MedianRatio(extract, unzipExtract));
        fs::remove_all(ours);
        fs::remove_all(theirs);
    }
    std::printf("ratios: ours over unzip's time, median of the rounds' own ratios (below 1 is faster)\n");
    return 0;
}
