#include "crc32.h"

#include <array>
#include <cstring>

namespace velunpack {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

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

}  // namespace

const std::uint32_t* CrcTable() { return kTables[0].data(); }

std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const auto& t = kTables;
    while (size >= kSlices) {
        std::uint32_t a, b, c, d;
        std::memcpy(&a, data, 4);  // little-endian host
        std::memcpy(&b, data + 4, 4);
        std::memcpy(&c, data + 8, 4);
        std::memcpy(&d, data + 12, 4);
        a ^= crc;
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        data += kSlices;
        size -= kSlices;
    }
    while (size--) crc = CrcUpdateByte(crc, *data++);
    return crc;
}

}  // namespace velunpack
