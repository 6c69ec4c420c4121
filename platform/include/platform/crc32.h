// CRC-32 of the ZIP format in the form the program keeps it: preset and result
// complemented, so a running CRC starts at 0. The computation is crc32/'s.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc32/crc32.h"

namespace platform {

// Continues a running CRC: start with 0, feed the pieces in order.
inline std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length) {
    return ~zipcrc::Update(~crc, static_cast<const std::uint8_t*>(data), length);
}

}  // namespace platform
