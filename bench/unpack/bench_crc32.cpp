// CRC-32 throughput of the paths of crc32/ (compiled into every deliverable)
// against zlib's crc32 and libdeflate's, over the same buffer in one run, fed in
// output blocks of 30,720 bytes as EXTRACT does and in one piece. Build in Release and run:
//   build-rel/bin/bench_crc32 [megabytes, default 64] [rounds, default 5]
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "crc32/crc32.h"
#include "crc32/crc32_paths.h"

namespace {

using CrcFunction = std::function<std::uint32_t(const std::uint8_t*, std::size_t)>;

// The complemented CRC of `data`, fed to `run` in pieces of `block` bytes.
std::uint32_t InBlocks(const std::vector<std::uint8_t>& data, std::size_t block,
                       std::uint32_t (*run)(std::uint32_t, const std::uint8_t*, std::size_t)) {
    std::uint32_t crc = zipcrc::kPreset;
    for (std::size_t pos = 0; pos < data.size(); pos += block)
        crc = run(crc, data.data() + pos, std::min(block, data.size() - pos));
    return ~crc;
}

double BestSeconds(int rounds, const std::function<std::uint32_t()>& run, std::uint32_t expected, const char* who) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint32_t crc = run();
        const auto t1 = std::chrono::steady_clock::now();
        if (crc != expected) {
            std::fprintf(stderr, "%s: wrong CRC %08x, expected %08x\n", who, crc, expected);
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

std::uint32_t Zlib(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    // zlib keeps the complemented form between calls.
    return ~static_cast<std::uint32_t>(crc32(~crc, data, static_cast<uInt>(size)));
}

std::uint32_t Libdeflate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return ~libdeflate_crc32(~crc, data, size);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64) << 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::uint8_t> data(size);
    std::mt19937 rng(11);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());

    namespace detail = zipcrc::detail;
    struct Contender {
        const char* name;
        std::uint32_t (*run)(std::uint32_t, const std::uint8_t*, std::size_t);
    };
    std::vector<Contender> contenders{{"Update", zipcrc::Update}, {"table", detail::UpdateTable}};
    if (detail::FoldingSupported()) contenders.push_back({"folding", detail::UpdateFolding});
    contenders.push_back({"zlib crc32", Zlib});
    contenders.push_back({"libdeflate", Libdeflate});

    const std::uint32_t expected = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(size)));
    const double mib = size / 1048576.0;
    std::printf("CPU folding support: %s; %.0f MiB of random bytes, best of %d\n",
                detail::FoldingSupported() ? "yes" : "no", mib, rounds);
    std::printf("%-12s %14s %14s | %12s %12s\n", "", "30720-byte", "one piece", "vs zlib", "vs libdeflate");
    double zlibBlock = 0, libdeflateBlock = 0;
    std::vector<double> blockTimes, wholeTimes;
    for (const Contender& c : contenders) {
        blockTimes.push_back(BestSeconds(rounds, [&] { return InBlocks(data, 30720, c.run); }, expected, c.name));
        wholeTimes.push_back(BestSeconds(rounds, [&] { return InBlocks(data, size, c.run); }, expected, c.name));
        if (c.run == Zlib) zlibBlock = blockTimes.back();
        if (c.run == Libdeflate) libdeflateBlock = blockTimes.back();
    }
    for (std::size_t i = 0; i < contenders.size(); ++i)
        std::printf("%-12s %12.0f/s %12.0f/s | %12.2f %12.2f\n", contenders[i].name, mib / blockTimes[i],
                    mib / wholeTimes[i], zlibBlock / blockTimes[i], libdeflateBlock / blockTimes[i]);
    std::printf("MiB/s; the ratios are the peer's time over ours in 30720-byte blocks (above 1: ours is faster)\n");
    return 0;
}
