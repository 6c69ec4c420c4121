// Adding, updating and freshening: the new entries and then the kept entries
// of the old archive go into a new file, which replaces the archive at the end.
// Until then the archive is only read and the catalogue is left alone.
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "ascii_case.h"
#include "compress_ahead.h"
#include "engine/aes_format.h"
#include "engine/entry_times.h"
#include "engine/traditional_cipher.h"
#include "engine/zip64_records.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/memory_file.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {
namespace {

// The archive as the file system knows it, taken once for the whole check.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino};
}

// Host names are case-sensitive: the same name, or another name of the same file.
bool SameFile(const std::string& item, const std::string& archiveName, const FileIdentity& archive) {
    if (item == archiveName) return true;
    struct stat st {};
    return archive.known && ::stat(item.c_str(), &st) == 0 && st.st_dev == archive.device &&
           st.st_ino == archive.inode;
}

bool FolderWithContents(const std::string& path) {
    const auto attributes = platform::DosAttributesOf(path);
    return attributes && (*attributes & platform::FA_DIRECTORY) && platform::IsHostPath(path) && !HoldsNothing(path);
}

// Puts the final local header over the placeholder at the start of the record
// and returns to its end. Done as soon as the entry is complete, the record is
// usually still in the write buffer and this costs no I/O.
bool WriteLocalHeader(HFILE out, const TZipEntry& entry, const std::string& localExtra, bool zip64,
                      std::uint64_t recordEnd) {
    const CentralHeader& central = entry.Central;
    std::string record = LocalRecordHead(entry, zip64, &localExtra);
    // The name stands as the placeholder wrote it; an extra field (the AES
    // field, which names the real method, or the Zip64 field with the sizes) follows it.
    if (localExtra.empty() && !zip64) record.resize(kLocalHeaderSize);
    const long at = static_cast<long>(central.localHeaderOffset);
    const long end = static_cast<long>(recordEnd);
    return _llseek(out, at, FILE_BEGIN) == at &&
           _hwrite(out, record.data(), static_cast<long>(record.size())) == static_cast<long>(record.size()) &&
           _llseek(out, end, FILE_BEGIN) == end;
}

// Opens a listed file and describes it from the open descriptor. Leaves
// `source` closed for a directory (it goes in as nothing). False when the file
// is gone or cannot be read.
bool OpenListedFile(const std::string& path, ScopedHandle& source, TFileInfo& info) {
    platform::OpenedFileFacts facts;
    source.Reset(platform::OpenDescribed(path, facts));
    if (source.Ok()) {
        info = DescribeOpenedFile(path, facts);
        if (facts.attributes & platform::FA_DIRECTORY) source.Reset();
        return true;
    }
    // Not opened here: a file on another medium (a diskette) is described and
    // opened the general way; a host directory that may not be read still counts
    // as a directory; anything else cannot be read.
    auto attributes = platform::DosAttributesOf(path);
    if (!attributes) return false;
    if (*attributes & platform::FA_DIRECTORY) {
        info = DescribeFile(path);
        return true;
    }
    source.Reset(_lopen(path, OF_READ));
    if (!source.Ok()) return false;
    info = DescribeFile(path);
    return true;
}

// A symbolic link as itself: described by lstat, its target served from
// `target` through `source`. False when `path` is no link.
bool OpenListedLink(const std::string& path, std::string& target, ScopedHandle& source, TFileInfo& info) {
    auto link = DescribeLink(path);
    if (!link) return false;
    auto text = LinkTargetOf(path);
    if (!text) return false;
    target = std::move(*text);
    info = std::move(*link);
    info.Size = static_cast<std::int64_t>(target.size());
    source.Reset(platform::RegisterHandle(platform::MemoryFileOver(target)));
    return source.Ok();
}

}  // namespace

bool TZipFile::AddFiles(FileList& files, bool /*moveFiles*/, bool freshen, bool /*addMode*/, bool storePaths,
                        bool update, bool volumeLabel, const std::string& password) {
    Cancel = false;
    NotAdded.clear();
    NothingToDo = false;
    if (Spanned) return false;
    // Entries missing from a damaged catalogue would be dropped by the merge.
    if (!IsOpen || !CatalogueValid) return false;

    if (volumeLabel && !files.empty()) {
        std::string drive = DrivePartOf(files.front().Path);
        if (auto label = VolumeLabelOf(drive); label && !label->empty())
            files.push_back({drive + *label, kVolumeLabelObject});
    }

    // Checking: drop what must not or need not go in.
    std::size_t n = files.size();
    Overall("[" + std::to_string(n) + "] Checking list...", 0, 1);
    const FileIdentity archiveIdentity = IdentityOf(ArchiveName);
    // Skipped items are marked and the list closed up once at the end: taking
    // each out on the spot would move the rest of a long list every time.
    std::vector<bool> skipped(files.size(), false);
    for (std::size_t i = files.size(); i-- > 0;) {
        if (Cancel) {
            // Nothing went in, so nothing may be taken for moved.
            files.clear();
            return true;
        }
        const std::string& item = files[i].Path;
        bool skip = false;
        if (!storePaths && files[i].Object == 0 && FolderWithContents(item)) {
            // Without paths a folder's title says nothing: its files go in, not the folder.
            skipped[i] = true;
            --n;
            continue;
        }
        if (files[i].Object != kVolumeLabelObject && SameFile(item, ArchiveName, archiveIdentity)) {
            skip = true;
        } else {
            std::size_t k = FindEntry(files[i], storePaths);
            if (freshen && k == 0) skip = true;
            else if (((update && k != 0) || freshen) && NotNewer(item, k - 1)) skip = true;
        }
        if (skip) {
            Overall("[" + std::to_string(n) + "] Skipping :" + item, 0, 1);
            skipped[i] = true;
            --n;
        }
    }
    MarkedErase(files, skipped).Apply();
    if (!KeepEachNameOnce(*this, files, storePaths)) return false;
    if (files.empty()) {
        NothingToDo = true;
        EngineBox(ParentWindow, "Nothing to do !", MB_OK | MB_ICONSTOP);
        return false;
    }

    // Writing the new entries, into the file that will take the archive's
    // place; it needs room for the entries that stay at least.
    const auto replaced = ReplacedNames(files, storePaths);
    ArchiveRewrite temp(*this, CatalogueBytes(Catalogue, [&](const TZipEntry& e) {
                            return !replaced.count(ReplaceKey(e.DisplayName()));
                        }));
    if (!temp.Ok()) return false;
    ScopedHandle archive(_lopen(ArchiveName, OF_READ));
    auto diskError = [&]() {
        EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
        return false;
    };
    if (!archive.Ok()) return diskError();
    // The new file collects writes (archive_rewrite.h): the headers of small
    // records are filled in inside its buffer.
    if (!CopyStub(archive.Get(), temp.Handle())) return diskError();
    const HFILE out = temp.Handle();

    engine::Catalogue fresh;
    fresh.Reserve(Catalogue.Count() + files.size());
    std::uint64_t writeEnd = static_cast<std::uint64_t>(Position(out));
    n = files.size();
    // Items that do not go in are marked; the list is closed up once, before
    // the merge and on every way out.
    std::vector<bool> dropped(files.size(), false);
    MarkedErase closeUp(files, dropped);
    // The files are compressed ahead on the workers, the host's files that is.
    // A cancel or a failure leaves nothing working on: its end stops the workers.
    std::optional<CompressAhead> ahead;
    CompressHostFilesAhead(ahead, files, static_cast<std::uint16_t>(CompressionLevel), !StoreLinks, Threads);
    std::size_t j = 0;  // the items gone in so far, which the gauge counts
    for (std::size_t at = 0; at < files.size(); ++at) {
        if (Cancel) {
            Overall(" ", 0, 1);
            return false;
        }
        AheadCompression* const compressed = ahead ? ahead->Take(at) : nullptr;
        const bool isLabel = files[at].Object == kVolumeLabelObject;
        const std::string& path = files[at].Path;
        auto skipItem = [&](const std::string& why) {
            NotAdded.push_back(why + path);
            dropped[at] = true;
            _llseek(out, static_cast<long>(writeEnd), FILE_BEGIN);
        };
        std::string linkTarget;  // the data of a link stored as a link, read through `source`
        ScopedHandle source;
        if (isLabel) {
            CurrentFile = LabelItemInfo(path);
        } else if (!(StoreLinks && OpenListedLink(path, linkTarget, source, CurrentFile)) &&
                   !OpenListedFile(path, source, CurrentFile)) {
            // A file gone or unreadable since the list was made goes in as nothing.
            skipItem(kCannotRead);
            continue;
        }
        const std::string name = StoredNameOf(files[at], storePaths);
        // A FIFO or a device holds no file's data; a path such as "." names no entry.
        if (IsSpecialFile(CurrentFile)) {
            skipItem(kNotARegularFile);
            continue;
        }
        if (name.empty()) {
            dropped[at] = true;
            continue;
        }
        auto entry = NewAddedEntry(CurrentFile, ArchivePathOf(files[at], storePaths), OsType, writeEnd);
        CentralHeader& c = entry->Central;
        ChooseEncryption(*entry, password);
        // Data that may reach 4 GiB (stored with its encryption, it takes this
        // much at most) gets the Zip64 field in its local header.
        const std::uint64_t dataBound = c.uncompressedSize + (password.empty() ? 0 : EncryptionOverhead(*entry));
        const bool zip64 = LocalNeedsZip64(dataBound);

        // The local header is written once the sizes are known; it carries the
        // access time beside the modification time.
        const auto localExtra = [&] { return LocalExtraWithTimes(entry->Extra(), CurrentFile.Accessed); };
        const std::string placeholderExtra = localExtra();
        std::string head = LocalRecordHead(*entry, zip64, &placeholderExtra);
        std::fill_n(head.begin(), kLocalHeaderSize, '\0');
        if (_hwrite(out, head.data(), static_cast<long>(head.size())) != static_cast<long>(head.size()))
            return diskError();
        Overall("Adding : " + path, static_cast<std::uint16_t>(j / 5), static_cast<std::uint16_t>(n));

        if (CurrentFile.Size == 0) {
            // Labels, directories and empty files: no data to compress.
            if (PrepareDataFreeEntry(c, !password.empty())) {
                c.compressedSize = EncryptionOverhead(*entry);
                if (!EncryptEntryData(*entry, source.Get(), out, 0, 0, password)) return diskError();
            }
        } else {
            std::uint32_t headerSize = 0;
            c.flags &= platform::ZIP_FLAG_UTF8;
            if (!password.empty()) {
                c.flags |= kFlagEncrypted;
                c.versionMadeBy = kVersionMadeByEncrypted;
                headerSize = EncryptionOverhead(*entry);
            }
            c.flags |= LevelFlags(CompressionLevel);
            c.method = kMethodDeflated;
            const long dataStart = Position(out);
            std::uint64_t read = 0;
            const bool deflated = DeflateListed(*entry, password, compressed, source.Get(), out, read);
            if (!deflated) {
                // A cancel inside the file stops at once and is no disk error.
                if (Cancel) {
                    Overall(" ", 0, 1);
                    return false;
                }
                return diskError();
            }
            // A file that shrank, grew, vanished or failed to read gave other than
            // was listed. The library reads to the end of input, so where the
            // source stands is how much of it there was.
            if (read != c.uncompressedSize) {
                skipItem(kCannotRead);
                continue;
            }
            if (std::uint64_t{headerSize} + c.uncompressedSize <= c.compressedSize) {
                // Deflating did not help: store the file as it is.
                c.compressedSize = c.uncompressedSize;
                c.method = kMethodStored;
                if (_llseek(out, dataStart, FILE_BEGIN) != dataStart || _llseek(source.Get(), 0, FILE_BEGIN) != 0)
                    return diskError();
                if (!password.empty()) {
                    if (!EncryptEntryData(*entry, source.Get(), out, c.uncompressedSize, c.crc32, password)) {
                        // Tell a source that failed to read from a full disk.
                        if (Position(source.Get()) != static_cast<long>(c.uncompressedSize)) {
                            skipItem(kCannotRead);
                            continue;
                        }
                        return diskError();
                    }
                    c.compressedSize += headerSize;
                } else {
                    CopyResult r = CopyBytes(source.Get(), out, c.uncompressedSize, CopyBuffer);
                    if (r == CopyResult::ReadFailed) {
                        skipItem(kCannotRead);
                        continue;
                    }
                    if (r != CopyResult::Ok) return diskError();
                }
            }
        }
        SealAesEntry(*entry);
        writeEnd = c.localHeaderOffset + head.size() + c.compressedSize;
        // Nothing grows past what the local header was made for (stored, data never does).
        if (!zip64 && (c.compressedSize >= kMarker32 || c.uncompressedSize >= kMarker32)) return diskError();
        if (!WriteLocalHeader(out, *entry, localExtra(), zip64, writeEnd)) return diskError();
        fresh.Append(std::move(entry));
        Overall("Adding : " + path, static_cast<std::uint16_t>((j + 1) / 5), static_cast<std::uint16_t>(n));
        ++j;
    }
    closeUp.Apply();
    return FinishAdd(files, storePaths, fresh, archive, temp, writeEnd);
}

}  // namespace engine
