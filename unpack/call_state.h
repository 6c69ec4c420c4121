// The state of one EXTRACT call, reset at its start. Internal to the library:
// decoders see it only through member_io.h.
#pragma once

#include <cstdint>

#include "decrypt.h"
#include "member_io.h"
#include "platform/winmsg.h"

namespace velunpack {

struct CallState {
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

CallState& Call();

// Resets the call state for a new member.
void BeginMember(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                 std::int32_t cbUnpacked, bool encrypted, const char* password);
// Ends the call: wipes the keys and gives the final CRC.
std::uint32_t EndMember();

}  // namespace velunpack
