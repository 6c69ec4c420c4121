// The central directory and end record: written into the new file of every
// rewrite, and for changes that move no data (comments, attributes) the same
// way behind a copy of the data; only a diskette set has its directory written
// in place.
#include <cerrno>

#include "engine/zip64_records.h"
#include "platform/msgbox.h"
#include "span_support.h"
#include "write_support.h"

namespace engine {
namespace {

void Append(std::string& out, const void* data, std::size_t length) {
    out.append(static_cast<const char*>(data), length);
}

// The bytes of `file` from `offset` to its end.
bool ReadFrom(HFILE file, long offset, std::string& bytes) {
    const long length = platform::FileLength(file) - offset;
    if (length < 0 || _llseek(file, offset, FILE_BEGIN) != offset) return false;
    bytes.assign(static_cast<std::size_t>(length), '\0');
    return _hread(file, bytes.data(), length) == length;
}

bool EndRecordFits(const TZipFile& zip, HFILE file) {
    const std::string* comment = zip.ArchiveComment();
    const std::uint64_t length = kEndRecordSize + (comment ? comment->size() : 0);
    // A piece of a split archive being written ends at its size; one read
    // back is a host file that grows as it needs to.
    if (zip.Split) {
        const long at = _llseek(file, 0, FILE_CURRENT);
        return !zip.SplitWriting() || (at >= 0 && static_cast<std::uint64_t>(at) + length <= zip.SplitSize);
    }
    auto room = platform::DiskFreeBytes(zip.ArchiveName);
    return !room || *room >= length;
}

}  // namespace

bool WriteDirectoryTo(TZipFile& zip, HFILE file, const Catalogue& catalogue, EndRecord& end) {
    const std::uint64_t count = catalogue.Count();
    std::uint64_t size = 0;
    bool entryHasZip64Field = false;
    std::string pending;
    auto flush = [&]() {
        bool ok = pending.empty() ||
                  zip.SpanWrite(file, pending.data(), static_cast<long>(pending.size())) ==
                      static_cast<long>(pending.size());
        pending.clear();
        return ok;
    };
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        const TZipEntry& entry = catalogue[i];
        const std::string record = CentralRecordBytes(entry);
        if (NeedsZip64Field(entry.Central)) entryHasZip64Field = true;
        if (zip.SplitWriting() && (!flush() || !zip.KeepRecordWhole(file, record.size()))) return false;
        pending += record;
        size += record.size();
        if (pending.size() >= kCopyBufferSize && !flush()) return false;
        zip.StepCount("Adding central directory headers...", i + 1, count);
    }
    end.signature = kEndRecordSignature;
    end.entriesOnThisDisk = count;
    end.totalEntries = count;
    end.centralDirectorySize = size;
    const bool zip64 = DirectoryNeedsZip64(end, entryHasZip64Field);
    // Diskette sets stay classic; what would need Zip64 there was refused before.
    if (zip64 && zip.Spanned) return false;
    // A spanned directory may go on over later diskettes: the end record names
    // the one it lands on, and it lands whole on one, where Open looks for it.
    if (zip.Spanned) {
        if (!flush()) return false;
        if (!EndRecordFits(zip, file) && !zip.NextDiskForWrite(file)) return false;
    }
    end.numberOfThisDisk = zip.CurrentDisk;
    if (zip64) pending += Zip64EndBytes(end, end.centralDirectoryOffset + size, zip.OsType);
    const std::string* comment = zip.ArchiveComment();
    end.commentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
    auto record = SerializeEndRecord(end);
    Append(pending, record.data(), record.size());
    if (comment) pending += *comment;
    return flush();
}

bool TZipFile::WriteCentralDirectory() {
    if (!CatalogueValid) return false;
    if (CurrentDisk != EndRecord.centralDirectoryDisk) {
        if (!AskDisk(ParentWindow, ArchiveDrive(), EndRecord.centralDirectoryDisk, true, false)) return false;
        CurrentDisk = EndRecord.centralDirectoryDisk;
    }
    const bool ok = Spanned ? WriteDirectoryInPlace() : RewriteDirectory();
    Step(" ", 0, 1);
    return ok;
}

// The bytes before the directory as they are, then the new directory, in a
// new file that takes the archive's place: a kill at any moment leaves the old
// archive or the new one, never a directory written in part.
bool TZipFile::RewriteDirectory() {
    const std::uint64_t keep = EndRecord.centralDirectoryOffset;
    ArchiveRewrite rewrite(*this, keep + CatalogueBytes(Catalogue));
    if (!rewrite.Ok()) return false;
    ScopedHandle archive(_lopen(ArchiveName, OF_READ));
    engine::EndRecord written = EndRecord;
    const CopyResult copied = archive.Ok() && _llseek(archive.Get(), 0, FILE_BEGIN) == 0
                                  ? CopyBytes(archive.Get(), rewrite.Handle(), keep, CopyBuffer)
                                  : CopyResult::WriteFailed;
    if (copied == CopyResult::ReadFailed) {
        // The data cannot be read: the entry it belongs to is damaged.
        const int error = errno;
        const long reached = Position(archive.Get());
        EngineBox(ParentWindow, DataFaultText(Catalogue, reached < 0 ? 0 : static_cast<std::uint64_t>(reached), error),
                  MB_OK | MB_ICONSTOP);
        return false;
    }
    const bool ok = copied == CopyResult::Ok && WriteDirectoryTo(*this, rewrite.Handle(), Catalogue, written);
    archive.Reset();
    if (!ok) {
        EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!rewrite.Commit()) return false;
    EndRecord = written;
    return true;
}

// A diskette set cannot be copied: its last diskette gets the directory where
// the old one was, and the file ends after the end record. What stood there
// is kept in memory first: a write that fails puts it back, so a failed
// change leaves the set as it was.
bool TZipFile::WriteDirectoryInPlace() {
    const std::uint16_t disk = CurrentDisk;
    const long offset = static_cast<long>(EndRecord.centralDirectoryOffset);
    HFILE file = _lopen(DiskFileName(disk), OF_READWRITE);
    std::string before;
    bool ok = file != HFILE_ERROR && ReadFrom(file, offset, before) && _llseek(file, offset, FILE_BEGIN) == offset;
    engine::EndRecord written = EndRecord;
    SpanWriteHandle = file;
    ok = ok && WriteDirectoryTo(*this, file, Catalogue, written);
    // A spanned directory may have ended on a later diskette.
    if (file != HFILE_ERROR) file = SpanWriteHandle;
    const long end = ok ? Position(file) : -1;
    ok = ok && (platform::FileLength(file) == end || platform::TruncateHandle(file, end));
    if (file != HFILE_ERROR && _lclose(file) != 0) ok = false;
    if (ok) {
        EndRecord = written;
        return true;
    }
    EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
    if (!before.empty()) PutBackDirectory(disk, offset, before, file != HFILE_ERROR && CurrentDisk != disk);
    return false;
}

// The directory diskette gets back what `before` held from `offset` on. A
// file the write made on a later diskette, still in the drive, goes first.
// When that diskette is no longer in the drive and the directory as written
// is what was there, the write ran out only after it, and nothing needs
// putting back; otherwise it is asked for.
void TZipFile::PutBackDirectory(std::uint16_t disk, long offset, const std::string& before, bool madeLater) {
    if (madeLater) platform::DeleteFile(DiskFileName(CurrentDisk));
    const char drive = ArchiveDrive();
    const std::string root = std::string(1, drive) + ":\\";
    if (drive != 0 && !LabelIs(root, DisketteLabelFileName(disk))) {
        std::string directory;
        for (const auto& entry : Catalogue) directory += CentralRecordBytes(entry);
        if (before.size() > directory.size() && before.compare(0, directory.size(), directory) == 0) return;
        if (!AskDisk(ParentWindow, drive, disk, true, false)) return;
    }
    CurrentDisk = disk;
    HFILE file = _lopen(DiskFileName(disk), OF_READWRITE);
    if (file == HFILE_ERROR) return;
    const long length = static_cast<long>(before.size());
    std::string now;
    if (!ReadFrom(file, offset, now) || now != before) {
        if (_llseek(file, offset, FILE_BEGIN) == offset && _hwrite(file, before.data(), length) == length &&
            platform::FileLength(file) != offset + length)
            platform::TruncateHandle(file, offset + length);
    }
    _lclose(file);
}

}  // namespace engine
