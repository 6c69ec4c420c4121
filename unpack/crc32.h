// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320), the library's own
// tables. The register is kept uncomplemented: start at kCrcPreset and complement
// the final value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

inline constexpr std::uint32_t kCrcPreset = 0xFFFFFFFFu;

// The generator polynomial without its x^32 term, bit-reflected: bit i is the
// coefficient of x^(31-i).
inline constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;

// The 256-entry table of the byte-wise CRC (also used by the cipher's key update).
const std::uint32_t* CrcTable();

inline std::uint32_t CrcUpdateByte(std::uint32_t crc, std::uint8_t byte) {
    return CrcTable()[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Runs the register over a block: carry-less multiplication where the CPU has it,
// sixteen table lookups per sixteen bytes elsewhere.
std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace velunpack
