// How the engine reaches the two codec libraries: their entry points (bound when
// the program is linked; tests may stand in their own) and the method numbers
// the decompression library can expand.
#pragma once

#include <cstdint>

#include "engine/wide_transfer.h"
#include "engine/zip_file.h"
#include "platform/winmsg.h"
#include "velunpack/velunpack.h"

namespace engine {

// The interface version both libraries must report.
inline constexpr std::int16_t kCodecInterfaceVersion = 12;

struct CodecEntryPoints {
    std::int16_t (*Extract)(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                            std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                            std::uint16_t wFlags, std::uint16_t wReserved, const char* lpszPassword);
    std::int16_t (*UnzipVersion)();
    std::int16_t (*ZipVersion)();
};

// The entry points in use. Replacing them is meant for tests only.
CodecEntryPoints& Codecs();
// The real libraries' entry points.
CodecEntryPoints LinkedCodecs();

// True for the methods the decompression library expands: stored, shrunk,
// reduced 1-4, imploded, deflated and deflate64, bzip2, LZMA, zstd and xz.
// Anything else (tokenized, PPMd, ...) it would pass over without producing a
// byte.
bool CanExpandMethod(std::uint16_t method);

// What Expand makes of the library's `result` for an entry of
// `uncompressedSize` whose call `wide` bounded (wide_transfer.h): the CRC of
// what was taken, the outcome, and whether the entry decoded whole. The
// workers that expand entries ahead conclude the same way.
bool ConcludeExpansion(std::int16_t result, std::uint64_t uncompressedSize, const WideTransfer& wide,
                       std::uint32_t& crc, TZipFile::DecodeOutcome& outcome);

}  // namespace engine
