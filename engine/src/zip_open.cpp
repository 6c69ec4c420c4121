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
#include "directory_records.h"

namespace engine {
namespace {

// Directories up to this size are read in one piece.
constexpr std::size_t kDirectoryPiece = 64u << 20;
// From this many entries on a directory is made into entries on several threads.
constexpr std::uint64_t kRecordsForWorkers = 32768;

bool ReadFully(HFILE file, std::uint8_t* out, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const long got = _hread(file, out + done, static_cast<long>(std::min<std::size_t>(count - done, LONG_MAX)));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads the central directory in one piece when it is of a sane size (in
// pieces of that size otherwise), and hands out its records without copying
// them. Reads go through TZipFile::SpanRead, which continues on the next
// diskette of a set.
class DirectoryReader {
public:
    // `size` is what the directory takes; `limit` bounds the reading ahead: on
    // a diskette set a read past the directory's end would ask for a diskette
    // that does not exist.
    DirectoryReader(TZipFile& zip, HFILE& handle, std::uint64_t size, std::uint64_t limit)
        : zip_(zip), handle_(handle), left_(limit) {
        // A damaged end record may claim any size: what is there is read in
        // pieces, so memory follows the entries actually found.
        buffer_.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, kCentralHeaderSize, kLargestPiece)));
    }

    // The next `count` bytes, nothing when the directory ends before them.
    // Valid until the next call.
    const std::uint8_t* Take(std::size_t count) {
        if (filled_ - at_ < count && !Refill(count)) return nullptr;
        const std::uint8_t* bytes = buffer_.data() + at_;
        at_ += count;
        return bytes;
    }

private:
    static constexpr std::size_t kLargestPiece = kDirectoryPiece;

    bool Refill(std::size_t count) {
        // What is left moves to the front; a record larger than the buffer widens it.
        std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
        filled_ -= at_;
        at_ = 0;
        if (buffer_.size() < count) buffer_.resize(count);
        while (filled_ < count) {
            const auto want = static_cast<long>(std::min<std::uint64_t>(buffer_.size() - filled_, left_));
            if (want == 0) return false;
            const long got = zip_.SpanRead(handle_, buffer_.data() + filled_, want);
            if (got <= 0) return false;
            left_ -= static_cast<std::uint64_t>(got);
            filled_ += static_cast<std::size_t>(got);
        }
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
        for (auto& entry : Catalogue) entry.Central.localHeaderOffset += localShift;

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
    const std::uint64_t directorySize = std::min(EndRecord.centralDirectorySize, length);
    // A large directory of a file on this host is made into entries on every
    // core; the whole of it has to be sound for that, or it is read again as usual.
    if (positioned && Threads > 1 && !Spanned && expected >= kRecordsForWorkers && directorySize >= expected * 46 &&
        directorySize <= kDirectoryPiece) {
        const auto size = static_cast<std::size_t>(directorySize);
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (ReadFully(file, bytes.get(), size)) {
            const std::vector<std::size_t> starts = RecordStarts(bytes.get(), size, expected);
            if (starts.size() == expected) {
                AppendRecords(bytes.get(), starts, Threads, Catalogue);
                CatalogueValid = true;
                _lclose(file);
                return true;
            }
        }
        positioned = _llseek(file, directoryAt, FILE_BEGIN) == directoryAt;
    }
    DirectoryReader reader(*this, file, directorySize, Spanned ? EndRecord.centralDirectorySize : UINT64_MAX);
    TextArena texts;
    for (std::uint64_t i = 0; i < expected; ++i) {
        const std::uint8_t* fixed = positioned ? reader.Take(kCentralHeaderSize) : nullptr;
        const std::uint8_t* variable = nullptr;
        CentralHeader central;
        if (fixed) {
            CentralHeaderBytes raw;
            std::memcpy(raw.data(), fixed, raw.size());
            central = ParseCentralHeader(raw);
            if (central.signature == kCentralHeaderSignature)
                variable = reader.Take(std::size_t{central.nameLength} + central.extraLength + central.commentLength);
        }
        if (!variable) {
            // A header cut off by the end of the file counts as a damaged one.
            if (file != HFILE_ERROR) _lclose(file);
            ::MessageBox(nullptr,
                         "Zip Central Header Not Found !\r\n\r\n" + std::to_string(Catalogue.Count()) +
                             " Files found !\r\n\r\nEnd file header reports " + std::to_string(expected) +
                             " Files in zip !\r\n\r\nUse rebuild using local information menu item to repair !",
                         kEngineCaption, MB_OK | MB_ICONSTOP);
            return false;
        }
        Catalogue.Append(EntryFromRecord(central, variable, texts));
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
