// The compression library: one input, read through UM_READBLOCK, becomes one raw
// deflate stream written through UM_WRITEBLOCK, with its CRC-32, its packed size
// and a text/binary judgement; COMPRESSWITH does the same through callbacks.
#pragma once

#include <cstdint>

#include "platform/winmsg.h"

#if defined(VELPACK_BUILDING)
#define VELPACK_API __attribute__((visibility("default")))
#else
#define VELPACK_API
#endif

extern "C" {

// Compresses the rest of hIn into hOut. Returns 1 when the input was compressed
// (write failures are the caller's handlers' business), 0 after a message box when
// nothing was done (busy, or the library's memory could not be allocated).
VELPACK_API std::int16_t COMPRESS(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::uint32_t* lpCrc,
                                  std::uint32_t* lpcbPacked, std::int32_t cbUnpacked,
                                  std::uint16_t* lpwAttr, std::uint16_t wLevel);

// The reentrant form of COMPRESS, for callers that compress several members at
// once: the call works in the state it is given (one per thread at a time),
// its input and output go through the callbacks instead of window messages,
// and it shows nothing. A member compresses to the same bytes either way.
struct VelpackStream {
    void* context;  // passed to each callback
    // Up to `count` bytes of input into `buffer`: the count delivered, 0 (or
    // less) at the end of the input.
    std::int32_t (*read)(void* context, std::uint8_t* buffer, std::int32_t count);
    // The next `count` bytes of the stream.
    void (*write)(void* context, const std::uint8_t* data, std::int32_t count);
    // The share of cbUnpacked read so far, in percent; may be null.
    void (*progress)(void* context, std::uint32_t percent);
};
typedef struct VelpackState VelpackState;

// A state of its own: null when its memory cannot be had.
VELPACK_API VelpackState* NEWPACKSTATE();
VELPACK_API void FREEPACKSTATE(VelpackState* state);
// COMPRESS's sizes, level and outputs; 0 without a state, 1 when compressed.
VELPACK_API std::int16_t COMPRESSWITH(VelpackState* state, const VelpackStream* stream, std::uint32_t* lpCrc,
                                      std::uint32_t* lpcbPacked, std::int32_t cbUnpacked, std::uint16_t* lpwAttr,
                                      std::uint16_t wLevel);

// The interface version the program checks before it opens any archive: 12.
VELPACK_API std::int16_t ZIPVERSION();

// Exit procedure: frees the library's blocks; returns 1.
VELPACK_API std::int16_t WEP(std::int16_t nParameter);

}  // extern "C"
