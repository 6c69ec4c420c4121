// Opening an archive: the end record, the central directory, self-extracting
// and spanned archives; and creating an empty one.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "ascii_case.h"
#include "engine/zip64_records.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace engine {
namespace {

// Reads the central directory sequentially in large pieces, so that listing a
// big archive costs a few reads rather than several per entry. Reads go
// through TZipFile::SpanRead, which continues on the next diskette of a set.
class DirectoryReader {
public:
    // `limit` bounds the reading ahead: on a diskette set a read past the
    // directory's end would ask for a diskette that does not exist.
    DirectoryReader(TZipFile& zip, HFILE& handle, std::uint64_t limit = UINT64_MAX)
        : zip_(zip), handle_(handle), buffer_(kCopyBufferSize), left_(limit) {}

    // True when all `count` bytes were there.
    bool Read(void* out, std::size_t count) {
        auto* dst = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            if (at_ == filled_ && !Refill()) return false;
            std::size_t piece = std::min(count, filled_ - at_);
            std::memcpy(dst, buffer_.data() + at_, piece);
            at_ += piece;
            dst += piece;
            count -= piece;
        }
        return true;
    }
    bool ReadString(std::string& out, std::size_t count) {
        out.assign(count, '\0');
        return count == 0 || Read(out.data(), count);
    }

private:
    bool Refill() {
        const auto want = static_cast<long>(std::min<std::uint64_t>(buffer_.size(), left_));
        if (want == 0) return false;
        long got = zip_.SpanRead(handle_, buffer_.data(), want);
        if (got <= 0) return false;
        left_ -= static_cast<std::uint64_t>(got);
        at_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
    }

    TZipFile& zip_;
    HFILE& handle_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t left_;
};

}  // namespace

bool TZipFile::Open(const std::string& name) {
    if (!CheckLibraries()) return false;
    if (IsOpen) Close();
    FreeCatalogue();  // also what a half-finished earlier open left
    try {
        // Host paths are case-sensitive: the name is kept as given.
        ArchiveName = name;
        IsSfx = SelfExtractingFile(ArchiveName);
        SfxLength = 0;
        PlaceNewestSetEnd();

        HFILE file = _lopen(ArchiveName, OF_READ);
        long endAt = file == HFILE_ERROR ? -1 : FindEndRecord(file);
        EndRecordBytes raw{};
        if (endAt < 0 || _hread(file, raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size())) {
            if (file != HFILE_ERROR) _lclose(file);
            EngineBox(ParentWindow, "Invalid zip, \"EndOfZip Marker\" not found !", MB_OK | MB_ICONSTOP);
            return false;
        }
        EndRecord = ParseEndRecord(raw);

        // Counts and offsets that do not fit the end record are in the Zip64
        // end record. Wherever there is one, the directory ends where it
        // starts, also when the classic record holds the values themselves.
        long directoryEnd = endAt;
        if (EndRecordHasZip64Markers(EndRecord)) {
            if (!ReadZip64End(file, endAt, EndRecord, &directoryEnd)) FindDirectoryBeforeEnd(file, endAt, EndRecord);
        } else {
            engine::EndRecord values = EndRecord;  // the classic record's are kept
            ReadZip64End(file, endAt, values, &directoryEnd);
        }

        // Offsets count from the start of the ZIP data when a stub was put in
        // front without adjusting them; in memory they count from the file's start.
        const std::uint64_t stub = UnadjustedStubLength(file, directoryEnd, EndRecord);
        EndRecord.centralDirectoryOffset += stub;
        _llseek(file, endAt + static_cast<long>(kEndRecordSize), FILE_BEGIN);

        if (EndRecord.commentLength != 0) {
            ArchiveCommentText.assign(EndRecord.commentLength, '\0');
            long got = _hread(file, ArchiveCommentText.data(), EndRecord.commentLength);
            // A comment cut short by the end of the file keeps what is there.
            ArchiveCommentText.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            EndRecord.commentLength = static_cast<std::uint16_t>(ArchiveCommentText.size());
            HasArchiveComment = EndRecord.commentLength != 0;
        }
        // An encrypted directory shows as one of no entries (its counts are
        // hidden too) in front of local headers that say so.
        if (EndRecord.entriesOnThisDisk == 0 && EndRecord.numberOfThisDisk == 0 && FirstLocalHeaderIsMasked(file)) {
            _lclose(file);
            EngineBox(ParentWindow, "Central directory encryption is not supported : " + ArchiveName + " !",
                      MB_OK | MB_ICONSTOP);
            return false;
        }
        _lclose(file);

        Spanned = Split = false;
        if (EndRecord.numberOfThisDisk != 0) {
            CurrentDisk = EndRecord.numberOfThisDisk;
            Spanned = true;
            // Off a diskette drive the earlier parts are pieces beside the archive.
            Split = ArchiveDrive() == 0;
        }

        if (ReadCentralDirectory()) IsOpen = true;
        // A directory later than the record says lies behind a stub (which moved
        // every offset) or behind bytes its writer did not count, such as data
        // descriptors (the local headers are where they are recorded): the
        // local headers tell which.
        std::uint64_t localShift = stub;
        if (stub != 0) {
            if (HFILE check = _lopen(ArchiveName, OF_READ); check != HFILE_ERROR) {
                if (!LocalHeadersAt(check, stub) && LocalHeadersAt(check, 0)) localShift = 0;
                _lclose(check);
            }
        }
        for (const auto& entry : Catalogue) entry->Central.localHeaderOffset += localShift;

        if (IsSfx) {
            if (Catalogue.Empty()) {
                SfxLength = EndRecord.centralDirectoryOffset;
            } else if (HFILE sfx = _lopen(ArchiveName, OF_READ); sfx != HFILE_ERROR) {
                long first = FindFirstLocalHeader(sfx);
                SfxLength = first > 0 ? static_cast<std::uint64_t>(first) : 0;
                _lclose(sfx);
            }
        }
        if (!Catalogue.Empty()) OsType = Catalogue[0].Central.hostSystem;
        return true;
    } catch (const std::bad_alloc&) {
        throw ETMemAllocFailed();
    }
}

HFILE TZipFile::OpenForReading(const std::string& name) {
    // One read serves many headers and members: testing an archive of many small
    // entries would otherwise cost several system calls per entry.
    constexpr std::size_t kReadAhead = 256 * 1024;
    HFILE file = _lopen(name, OF_READ);
    if (file != HFILE_ERROR) platform::BufferReads(file, kReadAhead);
    return file;
}

bool TZipFile::ReadCentralDirectory() {
    if (Spanned && CurrentDisk != EndRecord.centralDirectoryDisk) {
        if (!AskDisk(ParentWindow, ArchiveDrive(), EndRecord.centralDirectoryDisk, true, false)) return false;
        CurrentDisk = EndRecord.centralDirectoryDisk;
    }

    HFILE file = OpenForReading(DiskFileName(CurrentDisk));
    if (file != HFILE_ERROR) ArchiveOpened(file);
    // A directory that runs over several disks counts on the last one only
    // the entries there; the total counts them all.
    const std::uint64_t expected = Spanned ? EndRecord.totalEntries : EndRecord.entriesOnThisDisk;
    IsOpen = true;
    CatalogueValid = false;
    Catalogue.Clear();

    // Room for what the file can hold, whatever the count claims.
    long size = file == HFILE_ERROR ? 0 : platform::FileLength(file);
    const std::uint64_t length = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    const std::uint64_t room = length > EndRecord.centralDirectoryOffset
                                   ? (length - EndRecord.centralDirectoryOffset) / kCentralHeaderSize
                                   : 0;
    Catalogue.Reserve(static_cast<std::size_t>(std::min(expected, room)));

    const auto directoryAt = static_cast<long>(std::min<std::uint64_t>(EndRecord.centralDirectoryOffset, LONG_MAX));
    bool positioned = file != HFILE_ERROR && _llseek(file, directoryAt, FILE_BEGIN) == directoryAt;
    DirectoryReader reader(*this, file, Spanned ? EndRecord.centralDirectorySize : UINT64_MAX);
    for (std::uint64_t i = 0; i < expected; ++i) {
        auto entry = std::make_unique<TZipEntry>();
        CentralHeaderBytes raw{};
        bool ok = positioned && reader.Read(raw.data(), raw.size());
        if (ok) {
            entry->Central = ParseCentralHeader(raw);
            ok = entry->Central.signature == kCentralHeaderSignature &&
                 reader.ReadString(entry->StoredName, entry->Central.nameLength) &&
                 reader.ReadString(entry->Extra, entry->Central.extraLength) &&
                 reader.ReadString(entry->Comment, entry->Central.commentLength);
            if (ok) ApplyCentralZip64(entry->Central, entry->Extra);
        }
        if (!ok) {
            // A header cut off by the end of the file counts as a damaged one.
            if (file != HFILE_ERROR) _lclose(file);
            ::MessageBox(nullptr,
                         "Zip Central Header Not Found !\r\n\r\n" + std::to_string(Catalogue.Count()) +
                             " Files found !\r\n\r\nEnd file header reports " + std::to_string(expected) +
                             " Files in zip !\r\n\r\nUse rebuild using local information menu item to repair !",
                         kEngineCaption, MB_OK | MB_ICONSTOP);
            return false;
        }
        entry->DisplayName = DisplayNameFromStored(entry->StoredName, entry->Central.flags, entry->Central.hostSystem,
                                                   entry->Extra);
        Catalogue.Append(std::move(entry));
    }
    CatalogueValid = true;
    if (file != HFILE_ERROR) _lclose(file);
    return true;
}

bool TZipFile::CreateNew(const std::string& name) {
    if (IsOpen) Close();
    ArchiveName = name;
    if (EndsInExe(ArchiveName)) return false;  // an executable is never created
    HFILE file = _lcreat(ArchiveName, 0);
    if (file == HFILE_ERROR) return false;
    EndRecord = {};
    auto bytes = SerializeEndRecord(EndRecord);
    bool written = _hwrite(file, bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size());
    bool closed = _lclose(file) == 0;
    FreeCatalogue();
    if (!written || !closed) {
        platform::DeleteFile(ArchiveName);
        return false;
    }
    Spanned = Split = false;
    IsSfx = false;
    SfxLength = 0;
    CurrentDisk = 0;
    if (ReadCentralDirectory()) IsOpen = true;
    return true;
}

}  // namespace engine
