// Creating a spanned archive: entries go straight onto the diskettes, each
// local header and its data running on to the next diskette when one fills
// up; the central directory and end record follow on the last one(s).
#include <algorithm>
#include <optional>

#include "compress_ahead.h"
#include "engine/aes_format.h"
#include "engine/zip64_records.h"
#include "engine/traditional_cipher.h"
#include "platform/attributes.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {
namespace {

// A set of diskettes is written with the classic records only.
constexpr const char* kTooLargeForASet = "File too large for a spanned set (4 GB and more need Zip64), not added : ";
constexpr const char* kTooManyForASet = "Too many files for a spanned set (65,535 and more need Zip64) !";

// Deflated data that does not shrink grows by a few bytes per block, and a
// set never falls back to storing it.
bool NeedsZip64InASet(std::int64_t size) {
    const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    return bytes + bytes / 8192 + 1024 >= kMaxZipOffset;
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

}  // namespace

bool TZipFile::AddFilesSpanned(FileList& files, bool storePaths, bool formatDisks, bool volumeLabel,
                               const std::string& password) {
    Cancel = false;
    NotAdded.clear();
    Close();
    // A split archive is a set whose diskettes are pieces of SplitSize bytes
    // on the host; a set on a drive takes DOS names.
    const bool split = SplitSize > 0;
    if (!split) ArchiveName = UpperAscii(ArchiveName);
    HasArchiveComment = false;
    ArchiveCommentText.clear();
    const char drive = ArchiveDrive();
    if (split ? drive != 0 || SplitSize < kSmallestPiece : drive == 0) return false;
    // A split archive is always a new one: its last piece takes the name.
    if (split && platform::FileExists(ArchiveName)) return false;

    if (volumeLabel && !files.empty()) {
        std::string root = DrivePartOf(files.front().Path);
        if (auto label = VolumeLabelOf(root); label && !label->empty())
            files.push_back({root + *label, kVolumeLabelObject});
    }
    if (!KeepEachNameOnce(*this, files, storePaths)) return false;
    std::size_t n = files.size();
    if (n >= kMarker16) {
        EngineBox(ParentWindow, kTooManyForASet, MB_OK | MB_ICONSTOP);
        return false;
    }
    FormatDisks = formatDisks;
    CurrentDisk = 0;
    Spanned = true;
    Split = split;
    // The diskettes taken for this set; none of them may be offered again.
    SetDiskettes.clear();
    struct ForgetDiskettes {
        std::vector<std::string>& taken;
        ~ForgetDiskettes() { taken.clear(); }
    } forget{SetDiskettes};

    if (!split && !AskDisk(ParentWindow, drive, 0, false, FormatDisks)) return false;
    engine::Catalogue fresh;
    fresh.Reserve(files.size());
    // The pieces of a split archive are new files, none of them left behind
    // by a write that fails; a diskette's piece stays on it.
    splitWriting_ = split;
    struct PiecesUnlessDone {
        TZipFile& zip;
        bool done = false;
        ~PiecesUnlessDone() {
            if (!zip.splitWriting_) return;
            zip.splitWriting_ = false;
            if (done) return;
            for (unsigned d = 0; d <= zip.CurrentDisk; ++d) platform::DeleteFile(zip.PieceName(static_cast<std::uint16_t>(d)));
            zip.Catalogue.Clear();
            zip.IsOpen = zip.CatalogueValid = false;
        }
    } pieces{*this};
    // The handle changes with every diskette; whichever is open at the end is closed.
    HFILE handle = split ? platform::CreateNewFile(PieceName(0)) : _lcreat(ArchiveName, 0);
    struct CloseAtEnd {
        HFILE& handle;
        ~CloseAtEnd() {
            if (handle != HFILE_ERROR) _lclose(handle);
        }
    } closeAtEnd{handle};
    auto diskError = [&]() {
        EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
        return false;
    };
    if (handle == HFILE_ERROR) return diskError();
    auto follow = [&](HFILE now) { handle = now; };

    // Items that do not go in are marked, and the list closed up once on the way out.
    std::vector<bool> dropped(files.size(), false);
    MarkedErase closeUp(files, dropped);
    // The host's files are compressed ahead on the workers; the diskettes are written here.
    std::optional<CompressAhead> ahead;
    CompressHostFilesAhead(ahead, files, static_cast<std::uint16_t>(CompressionLevel), true, Threads);
    std::size_t j = 0;  // the items gone in so far, which the gauge counts
    for (std::size_t at = 0; at < files.size(); ++at) {
        if (Cancel) {
            Overall(" ", 0, 1);
            return false;
        }
        AheadCompression* const compressed = ahead ? ahead->Take(at) : nullptr;
        const bool isLabel = files[at].Object == kVolumeLabelObject;
        const std::string& path = files[at].Path;
        auto dropItem = [&]() { dropped[at] = true; };
        auto skipItem = [&](const std::string& why) {
            NotAdded.push_back(why + path);
            dropItem();
        };
        ScopedHandle source;
        if (isLabel) {
            CurrentFile = LabelItemInfo(path);
        } else {
            auto attributes = platform::DosAttributesOf(path);
            if (attributes) CurrentFile = DescribeFile(path);
            // Gone since it was listed, or a FIFO or a device: nothing goes in.
            if (!attributes || IsSpecialFile(CurrentFile)) {
                skipItem(attributes ? kNotARegularFile : kCannotRead);
                continue;
            }
            if (!(*attributes & platform::FA_DIRECTORY)) {
                source.Reset(_lopen(path, OF_READ));
                if (!source.Ok()) {
                    skipItem(kCannotRead);
                    continue;
                }
            }
            if (NeedsZip64InASet(CurrentFile.Size)) {
                skipItem(kTooLargeForASet);
                continue;
            }
        }
        const std::string name = StoredNameOf(files[at], storePaths);
        if (name.empty()) {  // a path such as "." names no entry
            dropItem();
            continue;
        }

        auto entry = NewAddedEntry(CurrentFile, ArchivePathOf(files[at], storePaths), OsType, 0);
        CentralHeader& c = entry->Central;
        ChooseEncryption(*entry, password);
        // Its local header (sealing an AES entry adds no more than its field) starts where it fits whole.
        const std::uint64_t header = kLocalHeaderSize + c.nameLength + entry->Extra().size() + kAesExtraBlockSize;
        if (!KeepRecordWhole(handle, header)) return diskError();
        const long offset = Position(handle);
        if (offset < 0) return diskError();
        c.localHeaderOffset = static_cast<std::uint64_t>(offset);
        c.diskNumberStart = CurrentDisk;
        Overall("Adding : " + path, static_cast<std::uint16_t>(j / 3), static_cast<std::uint16_t>(n));

        if (CurrentFile.Size == 0) {
            // Labels, directories and empty files: the header and the name, and
            // an empty file's encryption header when a password is given.
            const bool encrypted = PrepareDataFreeEntry(c, !password.empty());
            if (encrypted) c.compressedSize = EncryptionOverhead(*entry);
            SealAesEntry(*entry);
            auto bytes = SerializeLocalHeader(LocalHeaderFor(c));
            const long ok1 = SpanWrite(handle, bytes.data(), static_cast<long>(bytes.size()));
            follow(SpanWriteHandle);
            const std::string nameAndExtra = std::string(entry->StoredName().substr(0, c.nameLength)).append(entry->Extra());
            const long ok2 = ok1 == static_cast<long>(bytes.size())
                                 ? SpanWrite(handle, nameAndExtra.data(), static_cast<long>(nameAndExtra.size()))
                                 : -1;
            follow(SpanWriteHandle);
            if (ok2 != static_cast<long>(nameAndExtra.size())) return diskError();
            if (encrypted) {
                const bool written = EncryptEntryData(*entry, source.Get(), handle, 0, 0, password);
                follow(SpanWriteHandle);
                if (!written || handle == HFILE_ERROR) return diskError();
            }
        } else {
            c.flags = static_cast<std::uint16_t>((c.flags & platform::ZIP_FLAG_UTF8) | LevelFlags(CompressionLevel));
            if (!password.empty()) {
                c.flags |= kFlagEncrypted;
                c.versionMadeBy = kVersionMadeByEncrypted;
            }
            c.method = kMethodDeflated;
            // Deflate writes the local header and the data; a set never falls
            // back to storing, since what is on earlier diskettes stays there.
            SpanWriteHandle = handle;
            std::uint64_t read = 0;
            const bool deflated = DeflateListed(*entry, password, compressed, source.Get(), handle, read);
            follow(SpanWriteHandle);
            // Cancelled inside the file (the diskette is still there): no disk
            // error. A diskette prompt the user cancelled leaves no handle,
            // and is one.
            if (!deflated && Cancel && handle != HFILE_ERROR) {
                Overall(" ", 0, 1);
                return false;
            }
            if (!deflated || handle == HFILE_ERROR) return diskError();
            // A file that shrank or failed to read gave less than was listed:
            // its record stays unlisted on the diskette, as nothing can be undone there.
            if (read != c.uncompressedSize) {
                skipItem(kCannotRead);
                continue;
            }
            SealAesEntry(*entry);
        }
        fresh.Append(std::move(entry));
        Overall("Adding : " + path, static_cast<std::uint16_t>((j + 1) / 3), static_cast<std::uint16_t>(n));
        ++j;
    }

    closeUp.Apply();
    if (!fresh.Empty() && !KeepRecordWhole(handle, CentralRecordBytes(fresh[0]).size())) return diskError();
    const long directoryOffset = Position(handle);
    if (directoryOffset < 0 || fresh.Count() >= kMarker16) return diskError();
    _lclose(handle);
    handle = HFILE_ERROR;
    const std::uint16_t count = static_cast<std::uint16_t>(fresh.Count());
    EndRecord = engine::EndRecord{};
    EndRecord.signature = kEndRecordSignature;
    EndRecord.entriesOnThisDisk = EndRecord.totalEntries = count;
    EndRecord.centralDirectoryOffset = static_cast<std::uint64_t>(directoryOffset);
    EndRecord.numberOfThisDisk = EndRecord.centralDirectoryDisk = CurrentDisk;
    Catalogue = std::move(fresh);
    IsOpen = CatalogueValid = true;
    NeedsRewrite = false;
    // Written as Flush would, but its outcome decides the result: a set
    // without its directory is no archive.
    CentralDirty = true;
    const bool written = WriteCentralDirectory();
    CentralDirty = false;
    if (!written) return false;
    if (split) {
        // The piece with the end record is the archive itself.
        if (!platform::RenameFile(PieceName(CurrentDisk), ArchiveName)) return diskError();
        pieces.done = true;
        splitWriting_ = false;
    } else {
        ReportImagesLeftBehind();
    }

    Overall("", 66, 100);
    Overall("", 100, 100);
    Overall("", 0, 1);
    return true;
}

}  // namespace engine
