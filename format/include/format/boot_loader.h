// The boot loader written into every boot sector we format: it shows
// "Non system disk or disk error" and "Replace and press any key", waits for a
// key and restarts the machine through the bootstrap interrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace format {

inline constexpr std::size_t kBootLoaderOffset = 62;  // where the jump at offset 0 lands
inline constexpr std::size_t kBootLoaderSize = 512 - kBootLoaderOffset;

// The 450 bytes from offset 62 to the end of the sector, 55h AAh last.
std::span<const std::uint8_t, kBootLoaderSize> bootLoader();

}  // namespace format
