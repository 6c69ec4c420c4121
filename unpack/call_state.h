// The state of one member's expansion, reset at its start: EXTRACT's lives in
// the library, EXTRACTWITH's in the caller's state. Internal to the library:
// decoders see it only through member_io.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decrypt.h"
#include "inflate_tables.h"
#include "library_blocks.h"
#include "member_io.h"
#include "platform/winmsg.h"
#include "velunpack/velunpack.h"

namespace velunpack {

struct CallState {
    // With a stream, input, output and progress go through its callbacks;
    // without one, through window messages to hwnd.
    const VelunpackStream* stream = nullptr;
    HWND hwnd = nullptr;
    std::int32_t inHandle = 0;   // replaced when a read handler switches volumes
    std::int32_t outHandle = 0;  // <= 0: decode only

    // Input: member bytes not yet received from the caller, and the unread part of
    // the input block.
    std::int64_t remainingInput = 0;
    const std::uint8_t* inPos = nullptr;
    std::size_t inCount = 0;
    bool inputEnded = false;  // a read delivered nothing: no further requests
    bool firstBlock = true;   // the encryption header is still to be dropped
    bool encrypted = false;
    std::size_t headerLeft = 0;  // encryption header bytes still to be dropped
    TraditionalCipher cipher;

    // Output.
    std::size_t outCount = 0;
    std::uint64_t totalFlushed = 0;  // bytes passed through FlushOutput
    std::uint64_t produced = 0;      // bytes accepted by PutByte/PutBytes/FlushWindow
    std::uint32_t crc = 0;
    int errorFlag = 0;  // 2 after a short write
    bool limitReached = false;
    std::uint64_t memoryNeeded = 0;  // what a decoder asked for in vain

    std::uint64_t declaredPacked = 0;
    std::uint64_t declaredUnpacked = 0;

    BitBuffer bits;
};

// Everything one expansion works in: its state, its blocks and the work area.
struct MemberState {
    CallState call;
    LibraryBlocks* blocks = nullptr;
    std::uint8_t* workArea = nullptr;  // kWorkAreaSize bytes
    DynamicInflateTables* tables = nullptr;
};

// EXTRACT's: the library's own blocks and work area.
MemberState& LibraryMember();
// The member being expanded on this thread: the library's unless an
// EXTRACTWITH call runs.
MemberState*& CurrentMember();
CallState& Call();

// Makes `state` the current member's for as long as it lives.
class MemberScope {
public:
    explicit MemberScope(MemberState& state) : previous_(CurrentMember()) { CurrentMember() = &state; }
    ~MemberScope() { CurrentMember() = previous_; }
    MemberScope(const MemberScope&) = delete;
    MemberScope& operator=(const MemberScope&) = delete;

private:
    MemberState* previous_;
};

// Resets the current state for a new member.
void BeginMember(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                 std::int32_t cbUnpacked, bool encrypted, const char* password);
// Ends the call: wipes the keys and gives the final CRC.
std::uint32_t EndMember();

}  // namespace velunpack
