// The bridge to the decompression library: binding, and Expand.
#include "engine/codec_bridge.h"

#include "engine/zip_file.h"
#include "engine/zip_records.h"
#include "velpack/velpack.h"
#include "velunpack/velunpack.h"

namespace engine {

CodecEntryPoints LinkedCodecs() {
    return {&::EXTRACT, &::UNZIPVERSION, &::ZIPVERSION};
}

CodecEntryPoints& Codecs() {
    static CodecEntryPoints points = LinkedCodecs();
    return points;
}

bool CanExpandMethod(std::uint16_t method) {
    // The library looks at the low byte only; a high byte means another method.
    switch (method) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
    case 8: case 9:                           // deflate and deflate64
    case 12: case 14: case 93: case 95:       // bzip2, LZMA, zstd, xz
        return true;
    default:
        return false;
    }
}

bool TZipFile::Expand(HFILE& archive, HFILE out, std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                      std::uint16_t method, std::uint16_t flags, std::uint32_t& crc, const std::string& password) {
    // Sizes from 4 GiB on go to the library as -1, and the handlers bound the
    // call with the entry's own (wide_transfer.h).
    const bool wideIn = compressedSize >= kMarker32;
    const bool wideOut = uncompressedSize >= kMarker32;
    WideTransfer& wide = Dialog->Wide;
    if (wideIn || wideOut)
        wide.Begin(wideIn ? compressedSize : WideTransfer::kNoBound, wideOut ? uncompressedSize : WideTransfer::kNoBound,
                   wideOut && out <= 0, wideOut ? uncompressedSize : 0, false);
    if (wideOut && out <= 0) out = WideTransfer::kNoFileHandle;
    auto field = [](std::uint64_t size) { return static_cast<std::int32_t>(Field32(size)); };
    // The read handler follows diskette changes through this handle.
    Dialog->ExpandArchiveHandle = archive;
    Dialog->BeginTransfer();
    Dialog->LastTransfer = {};
    LastDecode = {};
    std::int16_t result = Codecs().Extract(Dialog.get(), archive, out, field(compressedSize), field(uncompressedSize),
                                           &crc, method, flags, 1, password.c_str());
    archive = Dialog->ExpandArchiveHandle;
    Dialog->ExpandArchiveHandle = HFILE_ERROR;
    const bool whole = ConcludeExpansion(result, uncompressedSize, wide, crc, LastDecode);
    wide.End();
    return whole;
}

bool ConcludeExpansion(std::int16_t result, std::uint64_t uncompressedSize, const WideTransfer& wide,
                       std::uint32_t& crc, TZipFile::DecodeOutcome& outcome) {
    if (uncompressedSize >= kMarker32) {
        // The library set no bound on the output: the write handler did, and
        // counted what came. The library's CRC also covers output it refused.
        if (wide.Refused()) {
            crc = wide.Crc();
            if (result == VELUNPACK_SHORT_WRITE) result = VELUNPACK_LONG_OUTPUT;
        } else if (result == VELUNPACK_DONE && uncompressedSize != WideTransfer::kNoBound &&
                   wide.WrittenCount() != uncompressedSize) {
            result = VELUNPACK_SHORT_OUTPUT;
        }
    }
    outcome = {};
    outcome.result = result;
    if (result == VELUNPACK_NEEDS_MEMORY) {
        // The library gives the amount in place of the CRC.
        outcome.memoryMiB = crc;
        crc = 0;
    }
    return result == VELUNPACK_DONE;
}

}  // namespace engine
