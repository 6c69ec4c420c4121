// The library's exports: EXTRACT with its busy flag and results, the version and
// the unload procedure.
#include "velunpack/velunpack.h"

#include <algorithm>

#include "call_state.h"
#include "library_blocks.h"
#include "member_io.h"
#include "platform/msgbox.h"

namespace velunpack {
namespace {

constexpr const char* kCaption = "VelUnpack Ver 1.1";
constexpr std::int16_t kInterfaceVersion = 12;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kEncryptionHeaderSize = 12;

bool gBusy = false;

struct BusyScope {
    BusyScope() { gBusy = true; }
    ~BusyScope() { gBusy = false; }
};

// VELUNPACK_DEFLATE_ONLY builds the decoder of the smallest self-extractor,
// which knows stored and deflated members only.
int Decode(std::uint8_t method, [[maybe_unused]] std::uint16_t flags) {
#if !defined(VELUNPACK_DEFLATE_ONLY)
    // The old methods keep their window and tables in the shared work area.
    if (method >= 1 && method <= 6) ClearWorkArea();
#endif
    switch (method) {
    case 0: return CopyStored();
    case 8: return Inflate();
#if !defined(VELUNPACK_DEFLATE_ONLY)
    case 1: return Unshrink();
    case 2: case 3: case 4: case 5: return Unreduce(method - 1);
    case 6: return Explode(flags);
    case 9: return Inflate64();
#endif
#if defined(VELUNPACK_LIBRARY_METHODS)
    case 12: return Bunzip2();
    case 14: return UnLzma();
    case 93: return Unzstd();
    case 95: return UnXz();
#endif
    default: return kDecodeUnknownMethod;  // nothing produced
    }
}

// Whether the member came out whole: what the decoder said, then the size it
// produced against the declared one (a stream may end cleanly and still be
// another, shorter member's).
std::int16_t Verdict(int status) {
    if (WriteFailed()) return VELUNPACK_SHORT_WRITE;
    if (OutputRefused()) return VELUNPACK_LONG_OUTPUT;
    switch (status) {
    case kDecodeOk: break;
    case kDecodeInputEnded: return VELUNPACK_DATA_ENDED;
    case kDecodeOutputLimit: return VELUNPACK_LONG_OUTPUT;
    case kDecodeNoMemory: return VELUNPACK_NEEDS_MEMORY;
    case kDecodeInputLeft: return VELUNPACK_DATA_LEFT;
    case kDecodeUnknownMethod: return VELUNPACK_UNKNOWN_METHOD;
    default: return VELUNPACK_BAD_DATA;
    }
    const std::uint64_t declared = DeclaredUnpackedSize();
    if (declared != kSizeBeyondInterface && Produced() < declared) return VELUNPACK_SHORT_OUTPUT;
    return VELUNPACK_DONE;
}

}  // namespace
}  // namespace velunpack

extern "C" {

std::int16_t EXTRACT(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                     std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                     std::uint16_t wFlags, std::uint16_t /*wReserved*/, const char* lpszPassword) {
    using namespace velunpack;
    if (!Blocks().Complete()) {
        MessageBox(hwnd, "Not enough memory !", kCaption, MB_OK | MB_ICONERROR);
        return VELUNPACK_NOTHING_DONE;
    }
    if (gBusy) {
        MessageBox(hwnd, "VELUNPACK is busy, try again later !", kCaption, MB_OK | MB_ICONERROR);
        return VELUNPACK_NOTHING_DONE;
    }
    BusyScope busy;
    const bool encrypted = (wFlags & 1) != 0;
    const auto method = static_cast<std::uint8_t>(wMethod & 0xFF);
    BeginMember(hwnd, hIn, hOut, cbPacked, cbUnpacked, encrypted, lpszPassword);

    // An encrypted member shorter than its own header is damaged: nothing to decode.
    const int status = encrypted && DeclaredPackedSize() < kEncryptionHeaderSize ? kDecodeInputEnded
                                                                                  : Decode(method, wFlags);

    if (!WriteFailed()) FlushOutput();
    const std::int16_t result = Verdict(status);
    const std::uint64_t needed = MemoryNeeded();
    const std::uint32_t crc = EndMember();
    if (lpCrc) {
        // The amount a member needs in vain takes the place of its CRC, in MiB rounded up.
        *lpCrc = result == VELUNPACK_NEEDS_MEMORY
                     ? static_cast<std::uint32_t>(std::min<std::uint64_t>((needed + kMiB - 1) / kMiB, UINT32_MAX))
                     : crc;
    }
    return result;
}

std::int16_t UNZIPVERSION() { return velunpack::kInterfaceVersion; }

std::int16_t WEP(std::int16_t) {
    velunpack::FreeBlocks();
    return 1;
}

}  // extern "C"
