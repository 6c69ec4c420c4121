// Method 14, LZMA, and method 95, xz, through Debian's liblzma.
//
// An LZMA member opens with a little header of its own: two version bytes of the
// encoder, the length of the properties (5), and the properties (the literal and
// position bits, then the dictionary size). Its uncompressed size is the entry's;
// an end marker may follow it (flag bit 1 says it does, but not every writer
// sets the bit). No dictionary larger than the entry needs is set up, and no
// more than the member's allowance (memory_budget.h) in any case, so a member
// cannot make the decoder take unbounded memory.
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "memory_budget.h"
#include "stream_pump.h"

namespace velunpack {
namespace {

// What is taken for a window without asking whether the machine has it.
constexpr std::uint64_t kUsualMemoryLimit = std::uint64_t{512} << 20;

// liblzma's allocations go through a meter, so a failed one tells how much was missing.
struct MeteredStream {
    MeteredStream() {
        allocator.alloc = [](void* meter, std::size_t count, std::size_t size) {
            return size != 0 && count > SIZE_MAX / size ? nullptr
                                                        : static_cast<MemoryMeter*>(meter)->Allocate(count * size);
        };
        allocator.free = [](void* meter, void* block) { static_cast<MemoryMeter*>(meter)->Free(block); };
        allocator.opaque = &meter;
        z.allocator = &allocator;
    }
    ~MeteredStream() { lzma_end(&z); }
    MeteredStream(const MeteredStream&) = delete;
    MeteredStream& operator=(const MeteredStream&) = delete;

    MemoryMeter meter;
    lzma_allocator allocator{};
    lzma_stream z = LZMA_STREAM_INIT;
};

int Pump(MeteredStream& stream) {
    lzma_stream& z = stream.z;
    return PumpStream([&z, &stream](const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
                                    std::size_t& outLeft, bool inputEnded) {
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
            NeedMemory(stream.meter.Missed());
            return StepResult::kNoMemory;
        case LZMA_MEMLIMIT_ERROR:
            NeedMemory(lzma_memusage(&z));
            return StepResult::kNoMemory;
        default: return StepResult::kBadData;
        }
    });
}

// The member's own header, read from its first nine bytes: kDecodeOk, or why
// there is none.
int ReadLzmaHeader(std::uint8_t properties[5]) {
    std::uint8_t header[9];
    for (std::uint8_t& b : header) {
        const int c = ReadByte();
        if (c < 0) return kDecodeInputEnded;
        b = static_cast<std::uint8_t>(c);
    }
    if ((header[2] | (header[3] << 8)) != 5) return kDecodeBadData;
    std::memcpy(properties, header + 4, 5);
    return kDecodeOk;
}

}  // namespace

int UnLzma() {
    std::uint8_t properties[5];
    if (int status = ReadLzmaHeader(properties)) return status;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK) return kDecodeBadData;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    const std::uint64_t size = DeclaredUnpackedSize();
    // Distances never reach before the entry's first byte: a larger dictionary is never used.
    const std::uint64_t dictionary =
        std::max<std::uint64_t>(std::min<std::uint64_t>(options->dict_size, size), LZMA_DICT_SIZE_MIN);
    if (dictionary > WindowAllowance(kUsualMemoryLimit)) {
        free(options);
        NeedMemory(dictionary);
        return kDecodeNoMemory;
    }
    options->dict_size = static_cast<std::uint32_t>(dictionary);
    // A size beyond the interface is unknown here: the end marker ends the stream.
    lzma_set_ext_size(*options, size == kSizeBeyondInterface ? UINT64_MAX : size);
    // A marker after data of the known size belongs to the stream, whatever bit 1 says.
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    MeteredStream stream;
    const lzma_ret init = lzma_raw_decoder(&stream.z, filters);
    free(options);
    if (init == LZMA_MEM_ERROR) {
        NeedMemory(stream.meter.Missed());
        return kDecodeNoMemory;
    }
    if (init != LZMA_OK) return kDecodeBadData;
    return Pump(stream);
}

int UnXz() {
    MeteredStream stream;
    const lzma_ret init = lzma_stream_decoder(&stream.z, WindowAllowance(kUsualMemoryLimit), LZMA_CONCATENATED);
    if (init != LZMA_OK) {
        NeedMemory(stream.meter.Missed());
        return kDecodeNoMemory;
    }
    return Pump(stream);
}

}  // namespace velunpack
