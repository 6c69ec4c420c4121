// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320). One source for
// every deliverable that carries its own table: each compiles it in (see
// crc32/crc32.cmake), so the codec libraries link nothing of the program.
// The register is kept uncomplemented: start at kPreset and complement the
// final value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipcrc {

inline constexpr std::uint32_t kPreset = 0xFFFFFFFFu;

// The generator polynomial without its x^32 term, bit-reflected: bit i is the
// coefficient of x^(31-i).
inline constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// The 256-entry table of the byte-wise CRC (also used by the cipher's key update).
const std::uint32_t* Table();

inline std::uint32_t UpdateByte(std::uint32_t reg, std::uint8_t byte) {
    return Table()[(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

// Runs the register over a block: carry-less multiplication where the CPU has it,
// sixteen table lookups per sixteen bytes elsewhere.
std::uint32_t Update(std::uint32_t reg, const std::uint8_t* data, std::size_t size);

}  // namespace zipcrc
