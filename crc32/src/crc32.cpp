#include "crc32/crc32.h"

#include <array>
#include <atomic>
#include <cstring>

#include "crc32/crc32_paths.h"

namespace zipcrc {
namespace {

// Table 0 is the classic byte table; table k gives the effect of a byte followed
// by k zero bytes, so sixteen bytes fold in with sixteen independent lookups.
constexpr std::size_t kSlices = 16;
using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][n] = c;
    }
    for (std::size_t k = 1; k < kSlices; ++k)
        for (std::uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr CrcTables kTables = MakeTables();

std::atomic<bool> forceTable{false};

bool UseFolding() {
    static const bool supported = detail::FoldingSupported();
    return supported && !forceTable.load(std::memory_order_relaxed);
}

}  // namespace

const std::uint32_t* Table() { return kTables[0].data(); }

namespace detail {

std::uint32_t UpdateTable(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const auto& t = kTables;
    while (size >= kSlices) {
        std::uint64_t lo, hi;
        std::memcpy(&lo, data, 8);  // little-endian host
        std::memcpy(&hi, data + 8, 8);
        lo ^= crc;
        crc = t[15][lo & 0xFF] ^ t[14][(lo >> 8) & 0xFF] ^ t[13][(lo >> 16) & 0xFF] ^ t[12][(lo >> 24) & 0xFF] ^
              t[11][(lo >> 32) & 0xFF] ^ t[10][(lo >> 40) & 0xFF] ^ t[9][(lo >> 48) & 0xFF] ^ t[8][lo >> 56] ^
              t[7][hi & 0xFF] ^ t[6][(hi >> 8) & 0xFF] ^ t[5][(hi >> 16) & 0xFF] ^ t[4][(hi >> 24) & 0xFF] ^
              t[3][(hi >> 32) & 0xFF] ^ t[2][(hi >> 40) & 0xFF] ^ t[1][(hi >> 48) & 0xFF] ^ t[0][hi >> 56];
        data += kSlices;
        size -= kSlices;
    }
    while (size--) crc = UpdateByte(crc, *data++);
    return crc;
}

void ForceTable(bool force) { forceTable.store(force, std::memory_order_relaxed); }

}  // namespace detail

std::uint32_t Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return UseFolding() ? detail::UpdateFolding(crc, data, size) : detail::UpdateTable(crc, data, size);
}

}  // namespace zipcrc
