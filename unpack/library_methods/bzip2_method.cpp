// Method 12: bzip2, through Debian's libbz2. Its memory (up to about 3.6 MB) is
// taken per member and given back when the member ends.
#include <bzlib.h>

#include "memory_budget.h"
#include "stream_pump.h"

namespace velunpack {

int Bunzip2() {
    MemoryMeter meter;
    bz_stream z{};
    z.bzalloc = [](void* m, int count, int size) {
        return count < 0 || size < 0 ? nullptr
                                     : static_cast<MemoryMeter*>(m)->Allocate(static_cast<std::size_t>(count) *
                                                                              static_cast<std::size_t>(size));
    };
    z.bzfree = [](void* m, void* block) { static_cast<MemoryMeter*>(m)->Free(block); };
    z.opaque = &meter;
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) {
        NeedMemory(meter.Missed());
        return kDecodeNoMemory;
    }
    const int status = PumpStream([&z, &meter](const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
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
        if (rc != BZ_MEM_ERROR) return StepResult::kBadData;
        NeedMemory(meter.Missed());
        return StepResult::kNoMemory;
    });
    BZ2_bzDecompressEnd(&z);
    return status;
}

}  // namespace velunpack
