// The decompression library: expands one ZIP member read and written through
// window messages (UM_READBLOCK, UM_WRITEBLOCK, UM_PROGRESS) sent to the caller.
#pragma once

#include <cstdint>

#include "platform/winmsg.h"

#if defined(VELUNPACK_BUILDING)
#define VELUNPACK_API __attribute__((visibility("default")))
#else
#define VELUNPACK_API
#endif

// EXTRACT's results. "Whole" means: the decoder reached the end of its
// stream, the output has exactly the declared size and, for the methods whose
// stream ends itself (deflate, deflate64, bzip2, LZMA, xz, zstd), no
// compressed byte is left over. A size given as -1 is not checked on that side.
enum VelunpackResult : std::int16_t {
    VELUNPACK_DONE = 0,
    VELUNPACK_NOTHING_DONE = 1,
    VELUNPACK_BAD_DATA = 2,        // codes, tables or lengths that no valid stream has
    VELUNPACK_DATA_ENDED = 3,      // the compressed bytes ran out before the stream's end
    VELUNPACK_SHORT_OUTPUT = 4,    // the stream ended before the declared size
    VELUNPACK_LONG_OUTPUT = 5,     // the stream went on past the declared size
    VELUNPACK_DATA_LEFT = 6,       // the stream ended before the compressed bytes did
    VELUNPACK_NEEDS_MEMORY = 7,    // more memory than can be given: *lpCrc holds the MiB needed
    VELUNPACK_UNKNOWN_METHOD = 8,  // nothing produced
    VELUNPACK_SHORT_WRITE = 50,
};

extern "C" {

// Expands one member. hIn and hOut are passed on in the IOBLOCK of the read and
// write requests; hOut <= 0 only decodes (the CRC is still computed). cbPacked
// includes the 12-byte header of an encrypted member. The sizes are unsigned
// 32-bit counts; -1 (0xFFFFFFFF) stands for a size of 4 GiB or more, for which
// the library sets no bound on that side: the caller's read handler then ends
// the input and its write handler bounds the output. Only the low byte of
// wMethod counts; bit 0 of wFlags asks for decryption with lpszPassword.
// Results: 0 the member decoded whole (judge the data by *lpCrc), 50 a write
// came back short, 1 nothing done (busy or no memory, after a message box), or
// one of the faults below.
VELUNPACK_API std::int16_t EXTRACT(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                                   std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                                   std::uint16_t wFlags, std::uint16_t wReserved, const char* lpszPassword);

// The reentrant form of EXTRACT, for callers that expand several members at
// once: the call works in the state it is given (one per thread at a time),
// its input and output go through the callbacks instead of window messages,
// and it shows nothing. A member expands to the same bytes and CRC either way.
struct VelunpackStream {
    void* context;  // passed to each callback
    // Up to `count` bytes of the member into `buffer`: the count delivered,
    // 0 (or less) when there is no more.
    std::int32_t (*read)(void* context, std::uint8_t* buffer, std::int32_t count);
    // Takes `count` bytes of output: the count taken; fewer stops the member
    // with result 50. Null only decodes (the CRC is still computed).
    std::int32_t (*write)(void* context, const std::uint8_t* data, std::int32_t count);
    // The share of the declared size put out so far, in percent; may be null.
    void (*progress)(void* context, std::uint32_t percent);
};
typedef struct VelunpackState VelunpackState;

// A state of its own: null when its memory cannot be had.
VELUNPACK_API VelunpackState* NEWUNPACKSTATE();
VELUNPACK_API void FREEUNPACKSTATE(VelunpackState* state);
// EXTRACT's sizes, method, flags, password and results; 1 (nothing done)
// without a state.
VELUNPACK_API std::int16_t EXTRACTWITH(VelunpackState* state, const VelunpackStream* stream, std::int32_t cbPacked,
                                       std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                                       std::uint16_t wFlags, const char* lpszPassword);

// The interface version the program expects: 12.
VELUNPACK_API std::int16_t UNZIPVERSION();

// Unload: frees the library's blocks; returns 1.
VELUNPACK_API std::int16_t WEP(std::int16_t exitType);

}  // extern "C"
