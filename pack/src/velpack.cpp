// The library's exports and its life cycle: blocks allocated at load, freed by
// WEP or at unload; one COMPRESS call at a time, and COMPRESSWITH in states of
// its callers.
#include "velpack/velpack.h"

#include <new>

#include "block_coder.h"
#include "match_finder.h"
#include "memory_blocks.h"
#include "platform/msgbox.h"
#include "transfer.h"

namespace velpack {
namespace {

constexpr const char* kCaption = "VelPack Ver 1.1";
constexpr std::int16_t kInterfaceVersion = 12;

bool busy = false;
bool freeWhenIdle = false;  // WEP came while a call was running

// The state of one call: the library's own lives here, not on the stack of
// each call; COMPRESSWITH's comes with its caller.
struct CallParts {
    Transfer transfer;
    BlockCoder coder;
    MatchFinder finder;

    std::uint64_t Run(const Blocks& blocks, std::uint16_t* lpwAttr, std::uint16_t wLevel) {
        if (lpwAttr) *lpwAttr = 0xFFFF;
        coder.Begin(&transfer, lpwAttr, wLevel);
        finder.Prepare(blocks, &transfer, &coder, wLevel);
        return finder.Run();
    }
};
CallParts library;

class BusyScope {
public:
    BusyScope() { busy = true; }
    ~BusyScope() {
        busy = false;
        if (freeWhenIdle) {
            freeWhenIdle = false;
            FreeBlocks();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

__attribute__((constructor)) void OnLoad() {
    busy = false;
    AllocateBlocks();  // a failure shows at the first COMPRESS
}

__attribute__((destructor)) void OnUnload() { FreeBlocks(); }

}  // namespace
}  // namespace velpack

using namespace velpack;

extern "C" std::int16_t COMPRESS(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::uint32_t* lpCrc,
                                 std::uint32_t* lpcbPacked, std::int32_t cbUnpacked, std::uint16_t* lpwAttr,
                                 std::uint16_t wLevel) {
    if (!BlocksReady()) {
        MessageBox(hwnd, "Not enought memory !", kCaption, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (busy) {
        MessageBox(hwnd, "VELPACK is busy, try again later !", kCaption, MB_OK | MB_ICONERROR);
        return 0;
    }
    BusyScope scope;
    // The size is a ZIP size field: unsigned, so files of 2 to 4 GB keep a sane percentage.
    library.transfer.Begin(TheBlocks(), hwnd, hIn, hOut, static_cast<std::uint32_t>(cbUnpacked));
    const std::uint64_t packed = library.Run(TheBlocks(), lpwAttr, wLevel);
    if (lpcbPacked) *lpcbPacked = static_cast<std::uint32_t>(packed);
    if (lpCrc) *lpCrc = library.transfer.Crc();
    return 1;
}

struct VelpackState {
    Blocks blocks;
    CallParts parts;
};

extern "C" VelpackState* NEWPACKSTATE() {
    auto* state = new (std::nothrow) VelpackState();
    if (state && !AllocateBlocks(state->blocks)) {
        FREEPACKSTATE(state);
        return nullptr;
    }
    return state;
}

extern "C" void FREEPACKSTATE(VelpackState* state) {
    if (!state) return;
    FreeBlocks(state->blocks);
    delete state;
}

extern "C" std::int16_t COMPRESSWITH(VelpackState* state, const VelpackStream* stream, std::uint32_t* lpCrc,
                                     std::uint32_t* lpcbPacked, std::int32_t cbUnpacked, std::uint16_t* lpwAttr,
                                     std::uint16_t wLevel) {
    if (!state || !stream) return 0;
    CallParts& parts = state->parts;
    parts.transfer.Begin(state->blocks, stream, static_cast<std::uint32_t>(cbUnpacked));
    const std::uint64_t packed = parts.Run(state->blocks, lpwAttr, wLevel);
    if (lpcbPacked) *lpcbPacked = static_cast<std::uint32_t>(packed);
    if (lpCrc) *lpCrc = parts.transfer.Crc();
    return 1;
}

extern "C" std::int16_t ZIPVERSION() { return kInterfaceVersion; }

extern "C" std::int16_t WEP(std::int16_t) {
    // Freeing the window under a running call (from one of its handlers) would
    // pull the memory from under it: the blocks go when that call returns.
    if (busy)
        freeWhenIdle = true;
    else
        FreeBlocks();
    return 1;
}
