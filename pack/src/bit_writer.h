// The bit writer: bits enter a buffer at its least significant end and leave in
// pairs of bytes for the output buffer, as from a 16-bit buffer.
#pragma once

#include <cstdint>

#include "transfer.h"

namespace velpack {

class BitWriter {
public:
    // Most bits Add may take at once while no more than 16 are held.
    static constexpr unsigned kRoomAfterDrain = 48;

    void Begin(Transfer* out) {
        out_ = out;
        buffer_ = 0;
        count_ = 0;
    }

    // value holds no bits above `length` (1..16).
    void PutBits(std::uint32_t value, unsigned length) {
        Add(value, length);
        if (count_ >= kRoomAfterDrain) Drain();
    }

    // Unchecked: the caller keeps the bits held at 64 or fewer. value holds no
    // bits above `length`.
    void Add(std::uint64_t value, unsigned length) {
        buffer_ |= value << count_;
        count_ += length;
    }
    unsigned Held() const { return count_; }

    // Brings the writer to the state of a 16-bit buffer: full pairs leave until at
    // most 16 bits are held. The wide register only delays those stores; the
    // bytes and the moments the output buffer is written (within one block) are
    // those of the 16-bit buffer, which stores a pair as soon as a 17th bit comes.
    void Drain() {
        if (count_ <= 16) return;
        const unsigned pairs = (count_ - 1) >> 4;
        out_->StorePairs(buffer_, pairs);
        buffer_ >>= 16 * pairs;
        count_ -= 16 * pairs;
    }

    // Writes the bits in hand padded to a whole byte and flushes the output buffer.
    void AlignOutput() {
        Drain();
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
