// Method 14, LZMA, and method 95, xz, through Debian's liblzma.
//
// An LZMA member opens with a little header of its own: two version bytes of the
// encoder, the length of the properties (5), and the properties (the literal and
// position bits, then the dictionary size). Its uncompressed size is the entry's;
// an end marker may follow it (flag bit 1 says it does). No dictionary larger
// than the entry needs is set up, and no more than kMemoryLimit in any case, so a
// member cannot make the decoder take unbounded memory.
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "stream_pump.h"

namespace velunpack {
namespace {

constexpr std::uint64_t kMemoryLimit = std::uint64_t{512} << 20;

int Pump(lzma_stream& z) {
    return PumpStream([&z](const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out, std::size_t& outLeft,
                           bool inputEnded) {
        z.next_in = in;
        z.avail_in = inLeft;
        z.next_out = out;
        z.avail_out = outLeft;
        const lzma_ret rc = lzma_code(&z, inputEnded ? LZMA_FINISH : LZMA_RUN);
        in += inLeft - z.avail_in;
        inLeft = z.avail_in;
        out += outLeft - z.avail_out;
        outLeft = z.avail_out;
        switch (rc) {
        case LZMA_OK: return StepResult::kMore;
        case LZMA_STREAM_END: return StepResult::kEnd;
        case LZMA_BUF_ERROR: return StepResult::kMore;  // no progress possible: the pump sees it
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR: return StepResult::kNoMemory;
        default: return StepResult::kBadData;
        }
    });
}

// The member's own header, read from its first nine bytes.
bool ReadLzmaHeader(std::uint8_t properties[5]) {
    std::uint8_t header[9];
    for (std::uint8_t& b : header) {
        const int c = ReadByte();
        if (c < 0) return false;
        b = static_cast<std::uint8_t>(c);
    }
    if ((header[2] | (header[3] << 8)) != 5) return false;
    std::memcpy(properties, header + 4, 5);
    return true;
}

}  // namespace

int UnLzma(unsigned flags) {
    std::uint8_t properties[5];
    if (!ReadLzmaHeader(properties)) return kDecodeInputEnded;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK) return kDecodeBadData;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    const std::uint64_t size = DeclaredUnpackedSize();
    // Distances never reach before the entry's first byte: a larger dictionary is never used.
    std::uint64_t dictionary = std::min<std::uint64_t>(options->dict_size, kMemoryLimit);
    dictionary = std::min<std::uint64_t>(dictionary, std::max<std::uint64_t>(size, LZMA_DICT_SIZE_MIN));
    options->dict_size = static_cast<std::uint32_t>(std::max<std::uint64_t>(dictionary, LZMA_DICT_SIZE_MIN));
    // A size beyond the interface is unknown here: the end marker ends the stream.
    lzma_set_ext_size(*options, size == kSizeBeyondInterface ? UINT64_MAX : size);
    options->ext_flags = (flags & 2) ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_stream z = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&z, filters);
    free(options);
    if (init != LZMA_OK) return init == LZMA_MEM_ERROR ? kDecodeNoMemory : kDecodeBadData;
    const int status = Pump(z);
    lzma_end(&z);
    return status;
}

int UnXz() {
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&z, kMemoryLimit, LZMA_CONCATENATED) != LZMA_OK) return kDecodeNoMemory;
    const int status = Pump(z);
    lzma_end(&z);
    return status;
}

}  // namespace velunpack
