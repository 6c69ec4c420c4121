// The library's exports: EXTRACT with its busy flag and results, EXTRACTWITH
// and its states, the version and the unload procedure.
#include "velunpack/velunpack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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

// Expands one member in the current state (set up by BeginMember); its CRC
// goes to lpCrc.
std::int16_t ExpandMember(std::uint16_t wMethod, std::uint16_t wFlags, std::uint32_t* lpCrc) {
    const bool encrypted = (wFlags & 1) != 0;
    const auto method = static_cast<std::uint8_t>(wMethod & 0xFF);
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

}  // namespace
}  // namespace velunpack

// The state of EXTRACTWITH's caller: blocks and a work area of its own.
struct VelunpackState {
    velunpack::MemberState member;
    velunpack::LibraryBlocks blocks;
    alignas(64) std::uint8_t workArea[velunpack::kWorkAreaSize];
    velunpack::DynamicInflateTables tables;
};

extern "C" {

std::int16_t EXTRACT(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                     std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                     std::uint16_t wFlags, std::uint16_t /*wReserved*/, const char* lpszPassword) {
    using namespace velunpack;
    if (!LoadedBlocks().Complete()) {
        MessageBox(hwnd, "Not enough memory !", kCaption, MB_OK | MB_ICONERROR);
        return VELUNPACK_NOTHING_DONE;
    }
    if (gBusy) {
        MessageBox(hwnd, "VELUNPACK is busy, try again later !", kCaption, MB_OK | MB_ICONERROR);
        return VELUNPACK_NOTHING_DONE;
    }
    BusyScope busy;
    MemberScope scope(LibraryMember());
    BeginMember(hwnd, hIn, hOut, cbPacked, cbUnpacked, (wFlags & 1) != 0, lpszPassword);
    return ExpandMember(wMethod, wFlags, lpCrc);
}

// A state lives in memory aligned as it needs, taken without the allocation
// paths of the C++ run time (which the self-extractors leave out): the block
// as malloc gave it is noted just before the state.
VelunpackState* NEWUNPACKSTATE() {
    constexpr std::size_t kAlign = alignof(VelunpackState);
    void* block = std::malloc(sizeof(VelunpackState) + kAlign + sizeof(void*));
    if (!block) return nullptr;
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + kAlign - 1) & ~(kAlign - 1);
    std::memcpy(reinterpret_cast<void*>(at - sizeof(void*)), &block, sizeof block);
    auto* state = ::new (reinterpret_cast<void*>(at)) VelunpackState();
    velunpack::AllocateBlocks(state->blocks);
    state->member.blocks = &state->blocks;
    state->member.workArea = state->workArea;
    state->member.tables = &state->tables;
    if (!state->blocks.Complete()) {
        FREEUNPACKSTATE(state);
        return nullptr;
    }
    return state;
}

void FREEUNPACKSTATE(VelunpackState* state) {
    if (!state) return;
    velunpack::FreeBlocks(state->blocks);
    void* block = nullptr;
    std::memcpy(&block, reinterpret_cast<const char*>(state) - sizeof(void*), sizeof block);
    state->~VelunpackState();
    std::free(block);
}

std::int16_t EXTRACTWITH(VelunpackState* state, const VelunpackStream* stream, std::int32_t cbPacked,
                         std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod, std::uint16_t wFlags,
                         const char* lpszPassword) {
    using namespace velunpack;
    if (!state || !stream) return VELUNPACK_NOTHING_DONE;
    MemberScope scope(state->member);
    BeginMember(nullptr, 0, 0, cbPacked, cbUnpacked, (wFlags & 1) != 0, lpszPassword);
    Call().stream = stream;
    return ExpandMember(wMethod, wFlags, lpCrc);
}

std::int16_t UNZIPVERSION() { return velunpack::kInterfaceVersion; }

std::int16_t WEP(std::int16_t) {
    velunpack::FreeBlocks();
    return 1;
}

}  // extern "C"
