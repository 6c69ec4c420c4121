// Rewrites of a large archive, tarvo-cli against zip on the same archive in the
// same run: deleting one entry (tarvo-cli delete / zip -d) and adding one small
// file (tarvo-cli add / zip). Rounds interleave the contenders, each on a fresh
// copy of the archive whose data is already on the disk; medians of the rounds,
// and ratios as medians of the rounds' own ratios (ours / zip, below 1 is faster).
//
// Two times per run: the process alone, and the process plus an fsync of the
// archive afterwards ("on disk"). tarvo-cli syncs the new archive before it
// renames it into place, so its second time is its first; zip leaves the
// writing back to the kernel, which the fsync then waits for.
//
//   bench_rewrite [--mb N] [--rounds N] [WORKDIR]     (defaults 500, 5)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

bool Run(const std::vector<std::string>& argv, const std::string& dir) {
    const test_support::RunResult r = test_support::RunProgram(argv, dir);
    if (r.exitCode != 0) std::fprintf(stderr, "%s %s failed:\n%s", argv[0].c_str(), argv[1].c_str(), r.err.c_str());
    return r.exitCode == 0;
}

void SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Incompressible bytes, so the archive is as large as its data.
void WriteNoise(const std::string& path, std::size_t size, unsigned seed) {
    std::vector<char> buffer(1 << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size;) {
        for (auto& c : buffer) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        const std::size_t piece = std::min(buffer.size(), size - done);
        out.write(buffer.data(), static_cast<std::streamsize>(piece));
        done += piece;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = 500;
    int rounds = 5;
    std::string work = (fs::temp_directory_path() / "tarvo-bench-rewrite").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mb" && i + 1 < argc) megabytes = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else work = arg;
    }
    fs::create_directories(work);
    const std::string cli = TARVO_CLI_PATH;
    const std::string base = work + "/base.zip", archive = work + "/run.zip";
    const std::size_t entries = 50;
    const std::string tag = work + "/base." + std::to_string(megabytes) + "mb";
    if (!fs::exists(base) || !fs::exists(tag)) {
        std::printf("making a %zu MB archive of %zu entries ...\n", megabytes, entries);
        fs::remove_all(work + "/data");
        fs::create_directories(work + "/data");
        for (std::size_t i = 0; i < entries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/data/f%03zu.bin", i);
            WriteNoise(work + name, megabytes * (1u << 20) / entries, static_cast<unsigned>(i + 1));
        }
        fs::remove(base);
        if (!Run({"zip", "-q", "-0", "-r", base, "data"}, work)) return 1;
        fs::remove_all(work + "/data");
        std::ofstream(tag) << "\n";
    }
    std::ofstream(work + "/small.txt") << "one small file added to a large archive\n";

    struct Case {
        const char* what;
        std::vector<std::string> ours, peer;
    };
    const std::vector<Case> cases = {
        {"delete one entry", {cli, "delete", archive, "data/f025.bin"}, {"zip", "-q", "-d", archive, "data/f025.bin"}},
        {"add one small file", {cli, "add", archive, "small.txt", "--level", "6"},
         {"zip", "-q", "-6", archive, "small.txt"}},
    };
    std::printf("%zu MB archive (%ju bytes), %d rounds, medians:\n", megabytes,
                static_cast<std::uintmax_t>(fs::file_size(base)), rounds);
    // Each run gets a fresh copy of the archive whose data is on the disk, so
    // no writing back of an earlier run falls into it.
    auto fresh = [&] {
        fs::remove(archive);
        fs::copy_file(base, archive);
        SyncFile(archive);
        ::sync();
    };
    bool failed = false;
    for (const auto& c : cases) {
        bench::InterleavedRounds timing;
        auto run = [&](const std::vector<std::string>& argv, bool untilOnDisk) {
            return [&, argv, untilOnDisk] {
                failed = !Run(argv, work) || failed;
                if (untilOnDisk) SyncFile(archive);
            };
        };
        const std::size_t ours = timing.Add(run(c.ours, false), fresh);
        const std::size_t peer = timing.Add(run(c.peer, false), fresh);
        const std::size_t oursOnDisk = timing.Add(run(c.ours, true), fresh);
        const std::size_t peerOnDisk = timing.Add(run(c.peer, true), fresh);
        timing.Run(rounds);
        std::printf("%s: tarvo-cli %.3f s (on disk %.3f s), zip %.3f s (on disk %.3f s); "
                    "ratio %.2f, on disk %.2f\n",
                    c.what, timing.MedianSeconds(ours), timing.MedianSeconds(oursOnDisk), timing.MedianSeconds(peer),
                    timing.MedianSeconds(peerOnDisk), timing.MedianRatio(ours, peer),
                    timing.MedianRatio(oursOnDisk, peerOnDisk));
    }
    fs::remove(archive);
    return failed ? 1 : 0;
}
