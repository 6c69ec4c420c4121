// CRC-32 of the ZIP format (reflected 0xEDB88320, preset and result complemented).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Continues a running CRC: start with 0, feed the pieces in order.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length);

}  // namespace platform
