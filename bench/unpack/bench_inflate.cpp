// Inflate throughput of EXTRACT against zlib's inflate and libdeflate, on a text,
// a binary and an incompressible corpus, in one run. Every decoder also computes
// the CRC-32 of its output, as expanding a ZIP member needs; zlib is shown
// without the CRC as well. Build in Release and run:
//   build-rel/bin/bench_inflate [megabytes per corpus, default 8] [rounds, default 15]
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/interleaved_rounds.h"
#include "velunpack/velunpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Real files of the system: headers for text, programs for binary.
Bytes CollectFiles(const std::string& root, std::size_t size, bool (*accept)(const std::filesystem::path&)) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && accept(it->path())) paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    Bytes out;
    for (const auto& p : paths) {
        if (out.size() >= size) break;
        std::ifstream in(p, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(in), {});
    }
    out.resize(std::min(out.size(), size));
    return out;
}

bool IsHeader(const std::filesystem::path& p) { return p.extension() == ".h"; }
bool IsProgram(const std::filesystem::path& p) { return !std::filesystem::is_symlink(p); }

Bytes Deflate(const Bytes& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Serves the member from memory and throws the output away, as a test run does
// with a real write handler.
class MemoryWindow : public platform::MessageWindow {
public:
    explicit MemoryWindow(const Bytes& in) : in_(in) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
        if (msg == UM_READBLOCK) {
            IOBLOCK* io = IoBlockFrom(lParam);
            const std::size_t n = std::min<std::size_t>(io->cbRequested, in_.size() - pos_);
            std::memcpy(io->lpBuffer, in_.data() + pos_, n);
            pos_ += n;
            io->cbDone = static_cast<std::int32_t>(n);
        } else if (msg == UM_WRITEBLOCK) {
            IOBLOCK* io = IoBlockFrom(lParam);
            sink_ ^= io->lpBuffer[io->cbRequested - 1];
            io->cbDone = io->cbRequested;
        }
        return 0;
    }
    std::uint8_t sink_ = 0;

private:
    const Bytes& in_;
    std::size_t pos_ = 0;
};

std::uint32_t RunExtract(const Bytes& packed, std::size_t size) {
    MemoryWindow w(packed);
    std::uint32_t crc = 0;
    EXTRACT(&w, 3, 4, static_cast<std::int32_t>(packed.size()), static_cast<std::int32_t>(size), &crc, 8, 0, 1,
            nullptr);
    return crc;
}

// zlib streaming into a window-sized buffer, the way an extractor uses it.
std::uint32_t RunZlib(const Bytes& packed, bool withCrc) {
    static Bytes out(1 << 16);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    uLong crc = crc32(0, nullptr, 0);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (withCrc) crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - z.avail_out));
    }
    inflateEnd(&z);
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t RunLibdeflate(const Bytes& packed, std::size_t size) {
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    static Bytes out;
    out.resize(size);
    std::size_t actual = 0;
    libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &actual);
    return libdeflate_crc32(0, out.data(), actual);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8) << 20;
    const int roundCount = argc > 2 ? std::atoi(argv[2]) : 15;

    Bytes random(size);
    std::mt19937 rng(7);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    struct Corpus {
        const char* name;
        Bytes data;
    } corpora[] = {{"text", CollectFiles("/usr/include", size, IsHeader)},
                   {"binary", CollectFiles("/usr/bin", size, IsProgram)},
                   {"incompressible", std::move(random)}};

    std::printf("%-15s %9s %9s | %10s %10s %10s %10s | %8s %8s %8s\n", "corpus", "MiB", "ratio", "EXTRACT",
                "zlib+crc", "zlib", "libdeflate", "vs zlib+crc", "vs zlib", "vs libdeflate");
    for (auto& c : corpora) {
        const Bytes packed = Deflate(c.data);
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, c.data.data(), static_cast<uInt>(c.data.size())));
        const double mib = c.data.size() / 1048576.0;
        // Each contender's CRC is checked once before timing.
        auto checked = [&](const char* who, std::uint32_t got) {
            if (got != crc) {
                std::fprintf(stderr, "%s: wrong CRC %08x\n", who, got);
                std::exit(1);
            }
        };
        checked("EXTRACT", RunExtract(packed, c.data.size()));
        checked("zlib", RunZlib(packed, true));
        checked("libdeflate", RunLibdeflate(packed, c.data.size()));
        bench::InterleavedRounds rounds;
        const auto ours = rounds.Add([&] { RunExtract(packed, c.data.size()); });
        const auto zlibCrc = rounds.Add([&] { RunZlib(packed, true); });
        const auto zlib = rounds.Add([&] { RunZlib(packed, false); });
        const auto libdeflate = rounds.Add([&] { RunLibdeflate(packed, c.data.size()); });
        rounds.Run(roundCount);
        std::printf("%-15s %9.1f %9.3f | %8.0f/s %8.0f/s %8.0f/s %8.0f/s | %8.2f %8.2f %8.2f\n", c.name, mib,
                    double(packed.size()) / c.data.size(), mib / rounds.MedianSeconds(ours),
                    mib / rounds.MedianSeconds(zlibCrc), mib / rounds.MedianSeconds(zlib),
                    mib / rounds.MedianSeconds(libdeflate), rounds.MedianRatio(zlibCrc, ours),
                    rounds.MedianRatio(zlib, ours), rounds.MedianRatio(libdeflate, ours));
    }
    std::printf("MiB/s of output (median of the rounds); the last three columns are the median over the rounds of\n"
                "the peer's time over EXTRACT's (above 1: EXTRACT is faster)\n");
    return 0;
}
