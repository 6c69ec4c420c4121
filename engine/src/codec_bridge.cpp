// The bridge to the decompression library: binding, and Expand.
#include "engine/codec_bridge.h"

#include <bit>

#include "engine/zip_file.h"
#include "velunpack/velunpack.h"
#if defined(TARVO_HAVE_VELPACK)
#include "velpack/velpack.h"
#endif

namespace engine {

CodecEntryPoints LinkedCodecs() {
    CodecEntryPoints points{&::EXTRACT, &::UNZIPVERSION, nullptr};
#if defined(TARVO_HAVE_VELPACK)
    points.ZipVersion = &::ZIPVERSION;
#endif
    return points;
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

bool TZipFile::Expand(HFILE& archive, HFILE out, std::uint32_t compressedSize, std::uint32_t uncompressedSize,
                      std::uint16_t method, std::uint16_t flags, std::uint32_t& crc, const std::string& password) {
    // The read handler follows diskette changes through this handle.
    ExpandArchiveHandle = archive;
    Dialog->BeginTransfer();
    LastTransfer = {};
    // The interface's fields are signed; the library takes their bits as the
    // unsigned sizes they are.
    std::int16_t result = Codecs().Extract(Dialog.get(), archive, out, std::bit_cast<std::int32_t>(compressedSize),
                                           std::bit_cast<std::int32_t>(uncompressedSize), &crc, method, flags, 1,
                                           password.c_str());
    archive = ExpandArchiveHandle;
    ExpandArchiveHandle = HFILE_ERROR;
    return result == 0;
}

}  // namespace engine
