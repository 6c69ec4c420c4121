// The bit writer: a 16-bit buffer filled from its least significant end; full
// pairs of bytes go to the output buffer.
#pragma once

#include <cstdint>

#include "transfer.h"

namespace velpack {

class BitWriter {
public:
    void Begin(Transfer* out) {
        out_ = out;
        buffer_ = 0;
        count_ = 0;
    }

    // value holds no bits above `length` (1..16).
    void PutBits(std::uint32_t value, unsigned length) {
        // The 16 bits in hand plus up to 16 new ones fit the wider register; when
        // more than 16 are held the low pair leaves, exactly as the 16-bit buffer
        // overflows into the next one.
        buffer_ |= value << count_;
        count_ += length;
        if (count_ > 16) {
            out_->StorePair(static_cast<std::uint16_t>(buffer_));
            buffer_ >>= 16;
            count_ -= 16;
        }
    }

    // Writes the bits in hand padded to a whole byte and flushes the output buffer.
    void AlignOutput() {
        if (count_ > 8)
            out_->StorePair(static_cast<std::uint16_t>(buffer_));
        else if (count_ > 0)
            out_->StoreByte(static_cast<std::uint8_t>(buffer_));
        out_->FlushPacked();
        buffer_ = 0;
        count_ = 0;
    }

private:
    Transfer* out_ = nullptr;
    std::uint32_t buffer_ = 0;
    unsigned count_ = 0;
};

}  // namespace velpack
