// Serves the fuzz input to a codec's UM_READBLOCK requests from memory, at most
// `chunk` bytes at a time, so that short reads are exercised too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/winmsg.h"

namespace fuzz_support {

class MemorySource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size, std::size_t chunk)
        : data_(data), size_(size), chunk_(chunk) {}

    // Fills the request's buffer and sets cbDone.
    void Serve(IOBLOCK& io) {
        const std::size_t n = std::min({static_cast<std::size_t>(io.cbRequested), chunk_, size_ - pos_});
        std::memcpy(io.lpBuffer, data_ + pos_, n);
        pos_ += n;
        io.cbDone = static_cast<std::int32_t>(n);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz_support
