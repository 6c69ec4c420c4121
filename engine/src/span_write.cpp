// Writes of a spanned archive: a write that the medium cuts short goes on in
// the archive's file on the next diskette.
#include "engine/zip_file.h"

namespace engine {

long TZipFile::SpanWrite(HFILE& handle, const void* buffer, long count) {
    long done = _hwrite(handle, buffer, count);
    if (done < 0 || done >= count || !Spanned) return done;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        _lclose(handle);
        handle = HFILE_ERROR;
        if (!AskDisk(ParentWindow, ArchiveDrive(), static_cast<std::uint16_t>(CurrentDisk + 1), false, FormatDisks))
            return -1;
        CurrentDisk += 1;
        handle = _lcreat(ArchiveName, 0);
        if (handle == HFILE_ERROR) return -2;
        const long put = _hwrite(handle, in + done, count - done);
        if (put < 0) return put;
        done += put;
    }
    return count;
}

}  // namespace engine
