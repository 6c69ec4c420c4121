// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320, table-driven.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velpack {

inline constexpr std::uint32_t kCrcPreset = 0xFFFFFFFFu;

// Advances the (uncomplemented) register over the bytes; the caller presets it to
// kCrcPreset and complements the result.
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data, std::size_t length);

}  // namespace velpack
