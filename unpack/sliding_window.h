// The output window of explode (32 KiB) and unreduce (16 KiB), kept at the start
// of the work area and handed to the output with FlushWindow each time it fills.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "member_io.h"

namespace velunpack {

template <std::uint32_t Size>
class SlidingWindow {
    static_assert((Size & (Size - 1)) == 0, "the window size must be a power of two");

public:
    explicit SlidingWindow(std::uint8_t* area) : w_(area) {}

    // Each returns false once the output refuses more bytes.
    bool Put(std::uint8_t byte) {
        w_[pos_++] = byte;
        return pos_ < Size || Wrap();
    }

    // Copies `length` bytes from `distance` back. While the window holds only
    // the member's first pass, a source at or after the write position lies
    // before the member's first byte and reads as zeros.
    bool Copy(std::uint32_t distance, std::uint32_t length) {
        std::uint32_t src = (pos_ - distance) & (Size - 1);
        while (length > 0) {
            const std::uint32_t piece = std::min(Size - std::max(src, pos_), length);
            if (firstPass_ && src >= pos_) {
                std::memset(w_ + pos_, 0, piece);
            } else if (src < pos_ && pos_ - src < piece) {
                // Overlapping forward copy: byte by byte so a short distance repeats its pattern.
                for (std::uint32_t i = 0; i < piece; ++i) w_[pos_ + i] = w_[src + i];
            } else {
                std::memmove(w_ + pos_, w_ + src, piece);
            }
            pos_ += piece;
            src = (src + piece) & (Size - 1);
            length -= piece;
            if (pos_ == Size && !Wrap()) return false;
        }
        return true;
    }

    // Hands the last, partial window to the output.
    bool Finish() { return pos_ == 0 || FlushWindow(pos_); }

private:
    bool Wrap() {
        pos_ = 0;
        firstPass_ = false;
        return FlushWindow(Size);
    }

    std::uint8_t* w_;
    std::uint32_t pos_ = 0;
    bool firstPass_ = true;
};

}  // namespace velunpack
