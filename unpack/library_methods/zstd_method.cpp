// Method 93: Zstandard, through Debian's libzstd. A frame asking for a window
// beyond the library's default limit (128 MiB) is refused, so a member cannot
// make the decoder take more memory than that.
#include <zstd.h>
#include <zstd_errors.h>

#include "stream_pump.h"

namespace velunpack {

int Unzstd() {
    ZSTD_DStream* z = ZSTD_createDStream();
    if (!z) return kDecodeNoMemory;
    ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, 27);
    bool frameDone = false;
    const int status = PumpStream([z, &frameDone](const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
                                                  std::size_t& outLeft, bool inputEnded) {
        // Frames may follow each other; the member ends with its input after a whole frame.
        if (inLeft == 0 && inputEnded && frameDone) return StepResult::kEnd;
        ZSTD_inBuffer input{in, inLeft, 0};
        ZSTD_outBuffer output{out, outLeft, 0};
        const std::size_t rc = ZSTD_decompressStream(z, &output, &input);
        in += input.pos;
        inLeft -= input.pos;
        out += output.pos;
        outLeft -= output.pos;
        if (ZSTD_isError(rc))
            return ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation ? StepResult::kNoMemory : StepResult::kBadData;
        frameDone = rc == 0;
        if (frameDone && inLeft == 0 && inputEnded) return StepResult::kEnd;
        return StepResult::kMore;
    });
    ZSTD_freeDStream(z);
    return status;
}

}  // namespace velunpack
