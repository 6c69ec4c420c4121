// The compression library: one input, read through UM_READBLOCK, becomes one raw
// deflate stream written through UM_WRITEBLOCK, with its CRC-32, its packed size
// and a text/binary judgement. Only these three functions are exported.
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

// The interface version the program checks before it opens any archive: 12.
VELPACK_API std::int16_t ZIPVERSION();

// Exit procedure: frees the library's blocks; returns 1.
VELPACK_API std::int16_t WEP(std::int16_t nParameter);

}  // extern "C"
