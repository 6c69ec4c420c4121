// The library's exports: EXTRACT with its busy flag and results, the version and
// the unload procedure.
#include "velunpack/velunpack.h"

#include "call_state.h"
#include "library_blocks.h"
#include "member_io.h"
#include "platform/msgbox.h"

namespace velunpack {
namespace {

constexpr const char* kCaption = "VelUnpack Ver 1.1";
constexpr std::int16_t kResultDone = 0;
constexpr std::int16_t kResultNothingDone = 1;
constexpr std::int16_t kResultShortWrite = 50;
constexpr std::int16_t kInterfaceVersion = 12;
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
    case 14: return UnLzma(flags);
    case 93: return Unzstd();
    case 95: return UnXz();
#endif
    default: return kDecodeOk;  // a method this library does not know: nothing produced
    }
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
        return kResultNothingDone;
    }
    if (gBusy) {
        MessageBox(hwnd, "VELUNPACK is busy, try again later !", kCaption, MB_OK | MB_ICONERROR);
        return kResultNothingDone;
    }
    BusyScope busy;
    const bool encrypted = (wFlags & 1) != 0;
    const auto method = static_cast<std::uint8_t>(wMethod & 0xFF);
    BeginMember(hwnd, hIn, hOut, cbPacked, cbUnpacked, encrypted, lpszPassword);

    // An encrypted member shorter than its own header is damaged: nothing to decode.
    if (!(encrypted && DeclaredPackedSize() < kEncryptionHeaderSize)) Decode(method, wFlags);

    if (!WriteFailed()) FlushOutput();
    const std::uint32_t crc = EndMember();
    if (lpCrc) *lpCrc = crc;
    return WriteFailed() ? kResultShortWrite : kResultDone;
}

std::int16_t UNZIPVERSION() { return velunpack::kInterfaceVersion; }

std::int16_t WEP(std::int16_t) {
    velunpack::FreeBlocks();
    return 1;
}

}  // extern "C"
