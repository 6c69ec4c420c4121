// The bit writer: bits enter a buffer at its least significant end and leave in
// pairs of bytes for the output buffer, as from a 16-bit buffer.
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
        buffer_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += length;
        if (count_ >= 48) Settle();
    }

    // Brings the writer to the state of a 16-bit buffer: full pairs leave until at
    // most 16 bits are held. The wide register only delays those stores; the
    // bytes and the moments the output buffer is written (within one block) are
    // those of the 16-bit buffer, which stores a pair as soon as a 17th bit comes.
    void Settle() {
        while (count_ > 16) {
            out_->StorePair(static_cast<std::uint16_t>(buffer_));
            buffer_ >>= 16;
            count_ -= 16;
        }
    }

    // Writes the bits in hand padded to a whole byte and flushes the output buffer.
    void AlignOutput() {
        Settle();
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
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

}  // namespace velpack
