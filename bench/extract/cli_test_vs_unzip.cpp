// Whole-process comparison: `tarvo-cli test` against `unzip -tqq` on one large
// archive made by Info-ZIP zip from generated text and binary files. Runs both
// alternately several times and prints each median and their ratio.
//
//   bench_cli_test_vs_unzip [RUNS] [WORK_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "test_support/run_program.h"

namespace fs = std::filesystem;

namespace {

void MakeCorpus(const std::string& dir) {
    fs::create_directories(dir + "/text");
    fs::create_directories(dir + "/binary");
    std::mt19937_64 random(42);
    const char* words[] = {"archive", "entry", "central", "directory", "deflate", "window", "the", "of", "and",
                           "compressed", "size", "offset", "header", "local", "record", "signature"};
    for (int f = 0; f < 12; ++f) {  // 12 x 6 MB of text
        std::string text;
        text.reserve(6 << 20);
        while (text.size() < (6u << 20)) {
            text += words[random() % 16];
            text += random() % 12 == 0 ? "\n" : " ";
            if (random() % 50 == 0) text += std::to_string(random() % 100000);
        }
        std::ofstream(dir + "/text/t" + std::to_string(f) + ".txt", std::ios::binary) << text;
    }
    for (int f = 0; f < 16; ++f) {  // 16 x 6 MB of binary: mostly random, some structured records
        std::string bin(6 << 20, '\0');
        for (std::size_t i = 0; i < bin.size(); i += 8) {
            std::uint64_t v = (f % 4 != 3) ? random() : (i / 8) * 2654435761u ^ (random() & 0xFF);
            for (int b = 0; b < 8 && i + b < bin.size(); ++b) bin[i + b] = static_cast<char>(v >> (8 * b));
        }
        std::ofstream(dir + "/binary/b" + std::to_string(f) + ".bin", std::ios::binary) << bin;
    }
}

double Seconds(const std::vector<std::string>& argv) {
    auto start = std::chrono::steady_clock::now();
    int rc = test_support::RunProgram(argv).exitCode;
    auto end = std::chrono::steady_clock::now();
    if (rc != 0) std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), rc);
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string work = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarvo-bench-extract").string();
    const std::string cli = (fs::path(argv[0]).parent_path() / "tarvo-cli").string();
    const std::string archive = work + "/large.zip";
    if (!fs::exists(archive)) {
        std::printf("making %s ...\n", archive.c_str());
        MakeCorpus(work + "/src");
        if (test_support::RunProgram({"zip", "-q", "-r", "-6", archive, "text", "binary"}, work + "/src").exitCode != 0) {
            std::fprintf(stderr, "zip failed\n");
            return 1;
        }
        fs::remove_all(work + "/src");
    }
    std::printf("archive: %s (%.1f MB)\n", archive.c_str(), fs::file_size(archive) / 1e6);
    std::vector<double> ours, peer;
    Seconds({cli, "test", archive});  // warm the page cache
    for (int i = 0; i < runs; ++i) {
        ours.push_back(Seconds({cli, "test", archive}));
        peer.push_back(Seconds({"unzip", "-tqq", archive}));
    }
    const double a = Median(ours), b = Median(peer);
    std::printf("tarvo-cli test : median %.3f s over %d runs\n", a, runs);
    std::printf("unzip -tqq     : median %.3f s over %d runs\n", b, runs);
    std::printf("ratio tarvo/unzip = %.3f (below 1 is faster)\n", a / b);
    return 0;
}
