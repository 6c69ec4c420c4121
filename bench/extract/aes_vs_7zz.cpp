// Whole-process comparison of AES-256 entries with 7-Zip, in interleaved
// rounds, as ratios: testing archives 7-Zip made (stored, where the cipher and
// the authentication code are the work, and deflated), the cost of AES over
// the same data stored without encryption, and adding with AES against adding
// with the traditional cipher and against 7-Zip on one thread.
//
//   bench_aes_vs_7zz [ROUNDS] [WORK_DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/interleaved_rounds.h"
#include "test_support/run_program.h"

namespace fs = std::filesystem;

namespace {

const char kPassword[] = "bench pw";

// 6 x 8 MB of text and 6 x 8 MB of random bytes.
void MakeCorpus(const std::string& dir) {
    fs::create_directories(dir);
    std::mt19937_64 random(20);
    const char* words[] = {"archive", "entry", "central", "directory", "salt", "verifier", "counter", "key",
                           "compressed", "size", "offset", "header", "local", "record", "code", "block"};
    for (int f = 0; f < 6; ++f) {
        std::string text;
        text.reserve(8 << 20);
        while (text.size() < (8u << 20)) {
            text += words[random() % 16];
            text += random() % 12 == 0 ? "\n" : " ";
        }
        std::ofstream(dir + "/t" + std::to_string(f) + ".txt", std::ios::binary) << text;
        std::string bin(8 << 20, '\0');
        for (std::size_t i = 0; i < bin.size(); i += 8) {
            const std::uint64_t v = random();
            for (int b = 0; b < 8; ++b) bin[i + b] = static_cast<char>(v >> (8 * b));
        }
        std::ofstream(dir + "/b" + std::to_string(f) + ".bin", std::ios::binary) << bin;
    }
}

void Run(const std::vector<std::string>& argv, const std::string& dir = ".") {
    const auto r = test_support::RunProgram(argv, dir);
    if (r.exitCode != 0) std::fprintf(stderr, "%s %s exited with %d: %s\n", argv[0].c_str(), argv[1].c_str(),
                                      r.exitCode, r.err.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string work = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarvo-bench-aes").string();
    const std::string cli = fs::absolute(fs::path(argv[0]).parent_path() / "tarvo-cli").string();
    const std::string src = work + "/src";
    const std::string pw = std::string("-p") + kPassword;
    const std::string aesStored = work + "/aes-stored.zip", aesDeflated = work + "/aes-deflated.zip",
                      plainStored = work + "/plain-stored.zip";
    if (!fs::exists(plainStored)) {
        std::printf("making the corpus and the archives in %s ...\n", work.c_str());
        MakeCorpus(src);
        Run({"7zz", "a", "-tzip", "-bso0", "-mem=AES256", "-mm=Copy", pw, aesStored, "."}, src);
        Run({"7zz", "a", "-tzip", "-bso0", "-mem=AES256", "-mx=5", pw, aesDeflated, "."}, src);
        Run({"7zz", "a", "-tzip", "-bso0", "-mm=Copy", plainStored, "."}, src);
    }
    std::printf("corpus: 96 MB (half text, half random); %d rounds\n\n", rounds);

    bench::InterleavedRounds reading;
    const auto oursStored = reading.Add([&] { Run({cli, "test", aesStored, "--password", kPassword}); });
    const auto peerStored = reading.Add([&] { Run({"7zz", "t", "-bso0", "-mmt=1", pw, aesStored}); });
    const auto oursPlain = reading.Add([&] { Run({cli, "test", plainStored}); });
    const auto oursDeflated = reading.Add([&] { Run({cli, "test", aesDeflated, "--password", kPassword}); });
    const auto peerDeflated = reading.Add([&] { Run({"7zz", "t", "-bso0", "-mmt=1", pw, aesDeflated}); });
    Run({cli, "test", aesStored, "--password", kPassword});  // warms the page cache
    reading.Run(rounds);
    std::printf("test, AES-256 stored   : tarvo-cli %.3f s, 7zz %.3f s, ratio %.3f\n",
                reading.MedianSeconds(oursStored), reading.MedianSeconds(peerStored),
                reading.MedianRatio(oursStored, peerStored));
    std::printf("test, AES-256 deflated : tarvo-cli %.3f s, 7zz %.3f s, ratio %.3f\n",
                reading.MedianSeconds(oursDeflated), reading.MedianSeconds(peerDeflated),
                reading.MedianRatio(oursDeflated, peerDeflated));
    std::printf("test, stored, AES-256 over none (tarvo-cli) : %.3f s over %.3f s, ratio %.3f\n\n",
                reading.MedianSeconds(oursStored), reading.MedianSeconds(oursPlain),
                reading.MedianRatio(oursStored, oursPlain));

    bench::InterleavedRounds adding;
    const std::string out = work + "/added.zip";
    auto add = [&](std::vector<std::string> argv) {
        fs::remove(out);
        Run(argv, src);
    };
    const auto oursAes = adding.Add([&] {
        add({cli, "add", out, ".", "--recurse", "--level", "6", "--password", kPassword, "--encryption", "aes256"});
    });
    const auto oursTraditional =
        adding.Add([&] { add({cli, "add", out, ".", "--recurse", "--level", "6", "--password", kPassword}); });
    const auto peerAes =
        adding.Add([&] { add({"7zz", "a", "-tzip", "-bso0", "-mmt=1", "-mx=5", "-mem=AES256", pw, out, "."}); });
    adding.Run(rounds);
    std::printf("add, level 6 / -mx=5: tarvo-cli AES-256 %.3f s, traditional %.3f s, 7zz AES-256 %.3f s\n",
                adding.MedianSeconds(oursAes), adding.MedianSeconds(oursTraditional), adding.MedianSeconds(peerAes));
    std::printf("ratio AES/traditional (tarvo-cli) %.3f, tarvo-cli/7zz with AES-256 %.3f (below 1 is faster)\n",
                adding.MedianRatio(oursAes, oursTraditional), adding.MedianRatio(oursAes, peerAes));
    return 0;
}
