// Input and output of one COMPRESS call: reads into the window through
// UM_READBLOCK (with CRC and progress), and the 1,024-byte output buffer that
// leaves through UM_WRITEBLOCK.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory_blocks.h"
#include "platform/winmsg.h"
#include "velpack/velpack.h"

namespace velpack {

class Transfer {
public:
    void Begin(const Blocks& blocks, HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::uint32_t cbUnpacked);
    // The same with the caller's callbacks in place of the messages.
    void Begin(const Blocks& blocks, const VelpackStream* stream, std::uint32_t cbUnpacked);

    // Asks the caller for at most `count` bytes at `place`; gives the number
    // delivered, 0 at the end of the input or when the handler failed.
    std::uint32_t ReadInput(std::uint8_t* place, std::uint32_t count);

    // Output buffer. Bytes go out in pairs while a block is written; a single byte
    // only when the stream is aligned at its end.
    void StorePair(std::uint16_t pair) {
        if (kOutputBufferSize - outCount_ < 2) FlushPacked();
        out_[outCount_] = static_cast<std::uint8_t>(pair);
        out_[outCount_ + 1] = static_cast<std::uint8_t>(pair >> 8);
        outCount_ += 2;
    }
    // Stores the low `pairs` (1..3) byte pairs of `bits`, exactly as that many
    // StorePair calls would; with room for a whole word it is one store.
    void StorePairs(std::uint64_t bits, unsigned pairs) {
        if (kOutputBufferSize - outCount_ >= sizeof bits) {
            if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
            std::memcpy(out_ + outCount_, &bits, sizeof bits);  // the bytes past the pairs are overwritten later
            outCount_ += 2 * pairs;
            return;
        }
        for (; pairs != 0; --pairs, bits >>= 16) StorePair(static_cast<std::uint16_t>(bits));
    }
    void StoreByte(std::uint8_t byte) {
        if (outCount_ == kOutputBufferSize) FlushPacked();
        out_[outCount_++] = byte;
    }
    // Writes what the output buffer holds, if anything.
    void FlushPacked();

    // CRC-32 of every byte delivered so far (0 before any input).
    std::uint32_t Crc() const { return lastCrc_; }
    std::uint64_t TotalRead() const { return totalRead_; }

private:
    void SendProgress();
    // Asks the caller's window to read or write (`message`) `count` bytes at
    // `buffer` on `handle`; gives what it did. The handle it went on with is
    // left in the transfer block.
    std::int32_t SendBlock(platform::UINT message, std::int32_t handle, std::uint8_t* buffer, std::int32_t count);

    const VelpackStream* stream_ = nullptr;
    HWND hwnd_ = nullptr;
    IOBLOCK* io_ = nullptr;
    std::uint8_t* out_ = nullptr;
    std::size_t outCount_ = 0;
    std::int32_t hIn_ = 0;
    std::int32_t hOut_ = 0;
    std::uint32_t cbUnpacked_ = 0;
    std::uint64_t totalRead_ = 0;
    std::uint32_t crcRegister_ = 0;
    std::uint32_t lastCrc_ = 0;
};

}  // namespace velpack
