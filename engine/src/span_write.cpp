// Writes of a spanned archive: a write that the medium cuts short goes on in
// the archive's file on the next diskette.
#include "engine/zip_file.h"

namespace engine {

bool TZipFile::NextDiskForWrite(HFILE& handle) {
    if (handle != HFILE_ERROR) _lclose(handle);
    handle = HFILE_ERROR;
    SpanWriteHandle = HFILE_ERROR;
    if (!AskDisk(ParentWindow, ArchiveDrive(), static_cast<std::uint16_t>(CurrentDisk + 1), false, FormatDisks))
        return false;
    CurrentDisk += 1;
    handle = _lcreat(ArchiveName, 0);
    SpanWriteHandle = handle;
    return handle != HFILE_ERROR;
}

long TZipFile::SpanWrite(HFILE& handle, const void* buffer, long count) {
    SpanWriteHandle = handle;
    long done = _hwrite(handle, buffer, count);
    if (done < 0 || done >= count || !Spanned) return done;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        if (!NextDiskForWrite(handle)) return -1;  // cancelled, or no file on the new diskette
        const long put = _hwrite(handle, in + done, count - done);
        if (put < 0) return put;
        done += put;
    }
    return count;
}

}  // namespace engine
