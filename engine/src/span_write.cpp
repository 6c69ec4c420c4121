// Writes of a spanned archive: a write that the medium cuts short goes on in
// the archive's file on the next diskette; a split archive's pieces end at
// their size, and the next piece is a new file beside them.
#include <algorithm>

#include "engine/zip_file.h"

namespace engine {

namespace {

// Disk numbers are 16 bits wide.
constexpr std::uint16_t kLastPiece = 0xFFFE;

}  // namespace

bool TZipFile::NextDiskForWrite(HFILE& handle) {
    if (handle != HFILE_ERROR) _lclose(handle);
    handle = HFILE_ERROR;
    SpanWriteHandle = HFILE_ERROR;
    if (Split) {
        if (!splitWriting_ || CurrentDisk >= kLastPiece) return false;
        CurrentDisk += 1;
        handle = platform::CreateNewFile(PieceName(CurrentDisk));
    } else {
        if (!AskDisk(ParentWindow, ArchiveDrive(), static_cast<std::uint16_t>(CurrentDisk + 1), false, FormatDisks))
            return false;
        CurrentDisk += 1;
        handle = _lcreat(ArchiveName, 0);
    }
    SpanWriteHandle = handle;
    return handle != HFILE_ERROR;
}

long TZipFile::WriteOnDisk(HFILE handle, const void* buffer, long count) {
    if (splitWriting_) {
        const long at = _llseek(handle, 0, FILE_CURRENT);
        if (at < 0) return -1;
        const auto room = SplitSize > static_cast<std::uint64_t>(at) ? SplitSize - static_cast<std::uint64_t>(at) : 0;
        count = static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), room));
        if (count == 0) return 0;
    }
    return _hwrite(handle, buffer, count);
}

bool TZipFile::KeepRecordWhole(HFILE& handle, std::uint64_t size) {
    if (!splitWriting_ || size > SplitSize) return true;
    const long at = _llseek(handle, 0, FILE_CURRENT);
    if (at < 0) return false;
    return static_cast<std::uint64_t>(at) + size <= SplitSize || NextDiskForWrite(handle);
}

long TZipFile::SpanWrite(HFILE& handle, const void* buffer, long count) {
    SpanWriteHandle = handle;
    long done = WriteOnDisk(handle, buffer, count);
    if (done < 0 || done >= count || !Spanned) return done;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        if (!NextDiskForWrite(handle)) return -1;  // cancelled, or no file on the new diskette
        const long put = WriteOnDisk(handle, in + done, count - done);
        if (put < 0) return put;
        done += put;
    }
    return count;
}

}  // namespace engine
