// Drives a streaming decoder of another library through the member's bytes:
// input comes from ReadBytes, output collects in inflate's buffer and goes out in
// whole blocks (without a copy), the declared size bounds what is produced, and
// no compressed byte may be left once the stream has ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "member_io.h"

namespace velunpack {

enum class StepResult { kMore, kEnd, kBadData, kNoMemory };

// One call of the decoder: takes from [in, in + inLeft) and writes to
// [out, out + outLeft), advancing the four as it goes. `finishing` says no more
// input will come. Returns kMore while the stream goes on.
template <class Step>
int PumpStream(Step step) {
    std::uint8_t* const buffer = InflateBuffer();
    constexpr std::size_t kCapacity = 8 * kBlockSize;
    std::size_t filled = 0;
    const std::uint8_t* in = nullptr;
    std::size_t inLeft = 0;
    bool inputEnded = false;
    auto flush = [&](std::size_t n) {
        if (n && !PutBytes(buffer, n)) return kDecodeOutputLimit;
        if (WriteFailed()) return kDecodeWriteFailed;
        return kDecodeOk;
    };
    for (;;) {
        if (inLeft == 0 && !inputEnded) {
            inLeft = ReadBytes(&in, kBlockSize);
            inputEnded = inLeft == 0;
        }
        std::uint8_t* out = buffer + filled;
        std::size_t outLeft = kCapacity - filled;
        const std::size_t inBefore = inLeft;
        const StepResult r = step(in, inLeft, out, outLeft, inputEnded);
        const std::size_t produced = kCapacity - filled - outLeft;
        filled += produced;
        if (r == StepResult::kEnd) {
            if (int status = flush(filled)) return status;
            return InputLeftOver(inLeft) ? kDecodeInputLeft : kDecodeOk;
        }
        if (r != StepResult::kMore) {
            // What came out before the damage still goes on, as with the other decoders.
            if (int status = flush(filled)) return status;
            return r == StepResult::kNoMemory ? kDecodeNoMemory : kDecodeBadData;
        }
        if (filled == kCapacity) {
            if (int status = flush(filled)) return status;
            filled = 0;
        } else if (produced == 0 && inLeft == inBefore && (inputEnded || inLeft > 0)) {
            // No step forward: at the end of the input the member was cut short;
            // with input left the decoder refuses it.
            if (int status = flush(filled)) return status;
            return inputEnded ? kDecodeInputEnded : kDecodeBadData;
        }
    }
}

}  // namespace velunpack
