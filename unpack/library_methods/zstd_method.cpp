// Method 93: Zstandard, through Debian's libzstd. A frame may ask for a window
// up to the member's allowance (memory_budget.h); beyond it the member is
// refused with the window it asked for, so it cannot make the decoder take
// more memory than the machine can give.
#include <zstd.h>
#include <zstd_errors.h>

#include "memory_budget.h"
#include "stream_pump.h"

namespace velunpack {
namespace {

// The window the library takes without asking whether the machine has it.
constexpr int kUsualWindowLog = 27;
constexpr std::uint32_t kFrameMagic = 0xFD2FB528;

// The largest window log within `allowance` the library knows.
int WindowLogWithin(std::uint64_t allowance) {
    const ZSTD_bounds bounds = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
    const int most = ZSTD_isError(bounds.error) ? kUsualWindowLog : bounds.upperBound;
    int log = kUsualWindowLog;
    while (log < most && (std::uint64_t{1} << (log + 1)) <= allowance) ++log;
    return log;
}

// The window a frame header at `at` asks for; 0 when the bytes hold no whole header.
std::uint64_t FrameWindow(const std::uint8_t* at, std::size_t size) {
    if (!at || size < 6) return 0;
    const std::uint32_t magic = at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    if (magic != kFrameMagic) return 0;
    const std::uint8_t descriptor = at[4];
    if (!(descriptor & 0x20)) {
        const unsigned exponent = at[5] >> 3;
        const std::uint64_t base = std::uint64_t{1} << (10 + exponent);
        return base + base / 8 * (at[5] & 7);
    }
    // A single segment: the window is the content, whose size follows the dictionary id.
    static constexpr std::size_t kIdBytes[4] = {0, 1, 2, 4};
    static constexpr std::size_t kSizeBytes[4] = {1, 2, 4, 8};
    const std::size_t sizeAt = 5 + kIdBytes[descriptor & 3];
    const std::size_t sizeBytes = kSizeBytes[descriptor >> 6];
    if (size < sizeAt + sizeBytes) return 0;
    std::uint64_t content = 0;
    for (std::size_t i = sizeBytes; i-- > 0;) content = content << 8 | at[sizeAt + i];
    return sizeBytes == 2 ? content + 256 : content;
}

}  // namespace

int Unzstd() {
    ZSTD_DStream* z = ZSTD_createDStream();
    if (!z) return kDecodeNoMemory;
    const std::uint64_t allowance = WindowAllowance(std::uint64_t{1} << kUsualWindowLog);
    ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, WindowLogWithin(allowance));
    bool frameDone = false;
    bool frameStarts = true;
    const int status = PumpStream([z, &frameDone, &frameStarts](const std::uint8_t*& in, std::size_t& inLeft,
                                                                std::uint8_t*& out, std::size_t& outLeft,
                                                                bool inputEnded) {
        // Frames may follow each other; the member ends with its input after a whole frame.
        if (inLeft == 0 && inputEnded && frameDone) return StepResult::kEnd;
        // A new frame's header is still in front of us: it names the window a refusal is about.
        const std::uint8_t* const frameAt = frameStarts ? in : nullptr;
        const std::size_t frameLeft = inLeft;
        ZSTD_inBuffer input{in, inLeft, 0};
        ZSTD_outBuffer output{out, outLeft, 0};
        const std::size_t rc = ZSTD_decompressStream(z, &output, &input);
        in += input.pos;
        inLeft -= input.pos;
        out += output.pos;
        outLeft -= output.pos;
        if (ZSTD_isError(rc)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
            if (code != ZSTD_error_memory_allocation && code != ZSTD_error_frameParameter_windowTooLarge)
                return StepResult::kBadData;
            NeedMemory(FrameWindow(frameAt, frameLeft));
            return StepResult::kNoMemory;
        }
        frameDone = rc == 0;
        frameStarts = frameDone;
        if (frameDone && inLeft == 0 && inputEnded) return StepResult::kEnd;
        return StepResult::kMore;
    });
    ZSTD_freeDStream(z);
    return status;
}

}  // namespace velunpack
