// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320. Bulk data is folded
// with carry-less multiplication where the processor has it; the rest, and
// processors without it, use tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velpack {

inline constexpr std::uint32_t kCrcPreset = 0xFFFFFFFFu;

// Advances the (uncomplemented) register over the bytes; the caller presets it to
// kCrcPreset and complements the result.
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data, std::size_t length);

// The two ways separately, for tests. Crc32UpdateFolded is only valid when
// Crc32FoldingAvailable() is true.
std::uint32_t Crc32UpdateTables(std::uint32_t reg, const std::uint8_t* data, std::size_t length);
bool Crc32FoldingAvailable();
std::uint32_t Crc32UpdateFolded(std::uint32_t reg, const std::uint8_t* data, std::size_t length);

}  // namespace velpack
