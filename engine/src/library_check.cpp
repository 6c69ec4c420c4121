// The version check of the two codec libraries, made before every open.
#include "engine/codec_bridge.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace engine {

bool TZipFile::CheckLibraries() {
    const CodecEntryPoints& codecs = Codecs();
    if (!codecs.UnzipVersion || codecs.UnzipVersion() != kCodecInterfaceVersion) {
        ::MessageBox(nullptr, "Wrong version of VELUNPACK.DLL !", "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!codecs.ZipVersion || codecs.ZipVersion() != kCodecInterfaceVersion) {
        ::MessageBox(nullptr, "Wrong version of VELPACK.DLL !", "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

}  // namespace engine
