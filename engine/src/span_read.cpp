// Reads of archive data that may run across diskettes, and the diskette prompt.
#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace engine {

long TZipFile::SpanRead(HFILE& handle, void* buffer, long count) {
    // Continuing on the next diskette arrives with spanned archives.
    return _hread(handle, buffer, count);
}

bool TZipFile::AskDisk(HWND window, char drive, std::uint16_t disk, bool readMode, bool /*format*/) {
    platform::DisketteRequest request{window, drive, disk, readMode,
                                      "Please insert disk #" + std::to_string(disk + 1), kEngineCaption};
    return platform::AskDiskette(request);
}

char TZipFile::ArchiveDrive() const {
    if (ArchiveName.size() >= 2 && ArchiveName[1] == ':') {
        char c = ArchiveName[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == 'A' || c == 'B') return c;
    }
    return 0;
}

}  // namespace engine
