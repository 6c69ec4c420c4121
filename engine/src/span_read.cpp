// Reads of archive data that run across the diskettes of a set.
#include <algorithm>
#include <cstdio>

#include "engine/zip_file.h"

namespace engine {

long TZipFile::SpanRead(HFILE& handle, void* buffer, long count) {
    long done = _hread(handle, buffer, count);
    if (done < 0 || done >= count || !Spanned) return done;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        _lclose(handle);
        handle = HFILE_ERROR;
        if (!AskDisk(ParentWindow, ArchiveDrive(), static_cast<std::uint16_t>(CurrentDisk + 1), true, false))
            return -1;
        CurrentDisk += 1;
        handle = _lopen(DiskFileName(CurrentDisk), OF_READ);
        if (handle == HFILE_ERROR) return -1;
        const long got = _hread(handle, out + done, count - done);
        if (got < 0) return got;
        done += got;
    }
    return done;
}

long TZipFile::SpanSkip(HFILE& handle, long count) {
    long skipped = 0;
    while (skipped < count) {
        const long piece = std::min<long>(count - skipped, static_cast<long>(kCopyBufferSize));
        const long got = SpanRead(handle, CopyBuffer.data(), piece);
        if (got < 0) return got;
        skipped += got;
        if (got < piece) break;  // the set ends here
    }
    return skipped;
}

std::string TZipFile::PieceName(std::uint16_t disk, bool otherCase) const {
    const auto slash = ArchiveName.find_last_of('/');
    const auto dot = ArchiveName.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = extension ? ArchiveName.substr(0, dot) : ArchiveName;
    const bool upper = extension && dot + 1 < ArchiveName.size() && ArchiveName[dot + 1] == 'Z';
    char number[8];
    std::snprintf(number, sizeof number, "%02u", disk + 1u);
    return stem + "." + (upper != otherCase ? "Z" : "z") + number;
}

std::string TZipFile::DiskFileName(std::uint16_t disk) const {
    if (!Split || (!splitWriting_ && disk == EndRecord.numberOfThisDisk)) return ArchiveName;
    const std::string piece = PieceName(disk);
    if (splitWriting_ || platform::FileExists(piece)) return piece;
    const std::string other = PieceName(disk, true);
    return platform::FileExists(other) ? other : piece;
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
