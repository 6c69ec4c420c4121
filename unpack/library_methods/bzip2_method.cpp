// Method 12: bzip2, through Debian's libbz2. Its memory (up to about 3.6 MB) is
// taken per member and given back when the member ends.
#include <bzlib.h>

#include "stream_pump.h"

namespace velunpack {

int Bunzip2() {
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return kDecodeNoMemory;
    const int status = PumpStream([&z](const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
                                       std::size_t& outLeft, bool) {
        // The library counts in unsigned int; the pump's pieces are far below that.
        z.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        z.avail_in = static_cast<unsigned>(inLeft);
        z.next_out = reinterpret_cast<char*>(out);
        z.avail_out = static_cast<unsigned>(outLeft);
        const int rc = BZ2_bzDecompress(&z);
        in += inLeft - z.avail_in;
        inLeft = z.avail_in;
        out += outLeft - z.avail_out;
        outLeft = z.avail_out;
        if (rc == BZ_STREAM_END) return StepResult::kEnd;
        if (rc == BZ_OK) return StepResult::kMore;
        return rc == BZ_MEM_ERROR ? StepResult::kNoMemory : StepResult::kBadData;
    });
    BZ2_bzDecompressEnd(&z);
    return status;
}

}  // namespace velunpack
