// Compressed size and throughput of COMPRESS beside zlib (raw deflate, memLevel 8)
// and libdeflate, on a text, a binary and an incompressible corpus, at levels 1, 3,
// 6 and 9. Two ratios per row: size against zlib at the same level, and
// throughput against the zlib level whose output size is closest.
//
//   pack_bench [--seconds S] [--megabytes M]   (S: time per configuration, default 0.5)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef PACK_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "support/interleaved_rounds.h"
#include "velpack/velpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

struct Corpus {
    std::string name;
    std::string source;
    Bytes data;
};

// Appends files in name order until `limit` bytes are collected.
void AppendFiles(std::vector<fs::path> files, std::size_t limit, Bytes& out) {
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        if (out.size() >= limit) break;
        std::ifstream in(f, std::ios::binary);
        Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), limit - out.size())));
    }
}

std::uint64_t Next(std::uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

Corpus TextCorpus(std::size_t limit) {
    Corpus c{"text", "", {}};
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator("/usr/share/doc", ec)) {
        const auto f = dir.path() / "copyright";
        if (fs::is_regular_file(f, ec)) files.push_back(f);
    }
    AppendFiles(files, limit, c.data);
    if (c.data.size() >= limit / 2) {
        c.source = "/usr/share/doc/*/copyright";
        return c;
    }
    // Fallback: generated prose.
    c.source = "generated words";
    c.data.clear();
    static const char* const words[] = {"the", "of", "software", "license", "copyright", "and", "to", "any",
                                        "permission", "is", "granted", "without", "warranty", "this", "file",
                                        "distributed", "under", "terms", "version", "or", "in", "a", "you", "may"};
    std::uint64_t s = 12345;
    while (c.data.size() < limit) {
        const char* w = words[Next(s) % (sizeof words / sizeof *words)];
        c.data.insert(c.data.end(), w, w + std::strlen(w));
        c.data.push_back(Next(s) % 11 == 0 ? '\n' : ' ');
    }
    c.data.resize(limit);
    return c;
}

Corpus BinaryCorpus(std::size_t limit) {
    Corpus c{"binary", "", {}};
    std::vector<fs::path> files;
    std::error_code ec;
    for (const char* name : {"/usr/bin/ctest", "/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/python3"})
        if (fs::is_regular_file(name, ec)) {
            files.push_back(name);
            break;
        }
    AppendFiles(files, limit, c.data);
    if (c.data.size() >= limit / 2) {
        c.source = files.front().string();
        return c;
    }
    // Fallback: records of numbers, zero runs and noise, as in executables.
    c.source = "generated records";
    c.data.clear();
    std::uint64_t s = 777;
    std::uint32_t counter = 0x401000;
    while (c.data.size() < limit) {
        switch (Next(s) % 4) {
        case 0:
            for (int i = 0; i < 4; ++i) c.data.push_back(static_cast<std::uint8_t>(counter >> (8 * i)));
            counter += 4 + Next(s) % 32;
            break;
        case 1:
            c.data.insert(c.data.end(), {0xE8, static_cast<std::uint8_t>(Next(s) % 8), 0, 0});
            break;
        case 2:
            c.data.insert(c.data.end(), Next(s) % 12, 0);
            break;
        default:
            for (int i = 0, k = static_cast<int>(Next(s) % 6); i < k; ++i) c.data.push_back(static_cast<std::uint8_t>(Next(s)));
        }
    }
    c.data.resize(limit);
    return c;
}

Corpus RandomCorpus(std::size_t limit) {
    Corpus c{"random", "xorshift64", Bytes(limit)};
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    for (auto& b : c.data) b = static_cast<std::uint8_t>(Next(s) >> 24);
    return c;
}

// The engine's part: serve the input from memory, collect the output.
class BenchWindow : public platform::MessageWindow {
public:
    BenchWindow(const Bytes& in, Bytes& out) : in_(in), out_(out) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
        IOBLOCK* io = IoBlockFrom(lParam);
        if (msg == UM_READBLOCK) {
            const std::size_t n = std::min(static_cast<std::size_t>(io->cbRequested), in_.size() - pos_);
            std::memcpy(io->lpBuffer, in_.data() + pos_, n);
            pos_ += n;
            io->cbDone = static_cast<std::int32_t>(n);
        } else if (msg == UM_WRITEBLOCK) {
            out_.insert(out_.end(), io->lpBuffer, io->lpBuffer + io->cbRequested);
            io->cbDone = io->cbRequested;
        }
        return 0;
    }

private:
    const Bytes& in_;
    Bytes& out_;
    std::size_t pos_ = 0;
};

std::size_t RunVelpack(const Bytes& in, int level, Bytes& out) {
    out.clear();
    BenchWindow w(in, out);
    std::uint32_t crc, packed;
    std::uint16_t attr;
    COMPRESS(&w, 1, 2, &crc, &packed, static_cast<std::int32_t>(in.size()), &attr, static_cast<std::uint16_t>(level));
    return packed;
}

std::size_t RunZlib(const Bytes& in, int level, Bytes& out) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const std::size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

#ifdef PACK_BENCH_LIBDEFLATE
std::size_t RunLibdeflate(const Bytes& in, int level, Bytes& out) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    out.resize(libdeflate_deflate_compress_bound(c, in.size()));
    const std::size_t n = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    return n;
}
#endif

// A configuration's output size (from one run before the timing) and its input
// megabytes per second at the median of the rounds.
struct Measure {
    std::size_t size = 0;
    double mbps = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0.5;
    std::size_t megabytes = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--megabytes") == 0) megabytes = static_cast<std::size_t>(std::atol(argv[i + 1]));
    }
    const std::size_t limit = megabytes << 20;

    std::printf("COMPRESS (velpack) against zlib %s (raw, memLevel 8)", zlibVersion());
#ifdef PACK_BENCH_LIBDEFLATE
    std::printf(" and libdeflate");
#endif
    std::printf("; throughput = input MB/s, median of interleaved rounds\n");
    std::printf("size/zlib: our size over zlib's at the same level; "
                "speed/zlib~: our throughput over that of the zlib level whose size is closest (its level in brackets); "
                "speed/zlib=: over zlib's at the same level\n");
    std::printf("all configurations of a corpus run in interleaved rounds; speed ratios are the median of the rounds' own ratios\n\n");

    for (const Corpus& c : {TextCorpus(limit), BinaryCorpus(limit), RandomCorpus(limit)}) {
        std::printf("%s corpus: %zu bytes from %s\n", c.name.c_str(), c.data.size(), c.source.c_str());
        std::printf("%5s | %10s %8s | %10s %8s | %10s %8s | %9s | %12s | %8s\n", "level", "velpack", "MB/s", "zlib", "MB/s",
                    "libdeflate", "MB/s", "size/zlib", "speed/zlib~", "speed/zlib=");
        bench::InterleavedRounds rounds;
        std::size_t sizes[32] = {};
        Bytes out;
        // Sizes come from one run of each configuration; the rounds only time them.
        auto add = [&](std::function<std::size_t(Bytes&)> run) {
            const std::size_t id = rounds.Add([run, &out] { run(out); });
            sizes[id] = run(out);
            return id;
        };
        auto measure = [&](std::size_t id) {
            return Measure{sizes[id], static_cast<double>(c.data.size()) / 1e6 / rounds.MedianSeconds(id)};
        };
        std::size_t zlibId[10] = {};
        for (int level = 1; level <= 9; ++level)
            zlibId[level] = add([&c, level](Bytes& o) { return RunZlib(c.data, level, o); });
        const int levels[] = {1, 3, 6, 9};
        std::size_t oursId[4] = {}, libId[4] = {};
        for (int i = 0; i < 4; ++i) {
            const int level = levels[i];
            oursId[i] = add([&c, level](Bytes& o) { return RunVelpack(c.data, level, o); });
#ifdef PACK_BENCH_LIBDEFLATE
            libId[i] = add([&c, level](Bytes& o) { return RunLibdeflate(c.data, level, o); });
#endif
        }
        rounds.Run(3, seconds * 13);
        Measure zlibAll[10];
        for (int level = 1; level <= 9; ++level) zlibAll[level] = measure(zlibId[level]);
        for (int i = 0; i < 4; ++i) {
            const int level = levels[i];
            const Measure ours = measure(oursId[i]);
            Measure lib;
#ifdef PACK_BENCH_LIBDEFLATE
            lib = measure(libId[i]);
#else
            (void)libId;
#endif
            int closest = 1;
            for (int z = 2; z <= 9; ++z) {
                const auto gap = [&](int k) { return std::fabs(static_cast<double>(zlibAll[k].size) - static_cast<double>(ours.size)); };
                if (gap(z) < gap(closest)) closest = z;
            }
            std::printf("%5d | %10zu %8.1f | %10zu %8.1f | %10zu %8.1f | %9.4f | %8.3f [%d] | %8.3f\n", level, ours.size,
                        ours.mbps, zlibAll[level].size, zlibAll[level].mbps, lib.size, lib.mbps,
                        static_cast<double>(ours.size) / static_cast<double>(zlibAll[level].size),
                        rounds.MedianRatio(zlibId[closest], oursId[i]), closest,
                        rounds.MedianRatio(zlibId[level], oursId[i]));
        }
        std::printf("\n");
    }
    return 0;
}
