// Pieces shared by the operations that write archives: byte copies through the
// copy buffer, the true extent of an entry's record, joined runs of adjacent
// records and the central directory writer. The new file of a rewrite is
// archive_rewrite.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive_rewrite.h"
#include "marked_erase.h"
#include "engine/zip_file.h"

namespace engine {

enum class CopyResult { Ok, ReadFailed, WriteFailed };

// Copies `count` bytes from the current position of `from` to that of `to`.
CopyResult CopyBytes(HFILE from, HFILE to, std::uint64_t count, std::vector<std::uint8_t>& buffer);

// Bytes an entry's record takes in the archive: local header, the name and
// extra field as the local header gives them (other tools often write a local
// extra field of another length than the central one), the data, and a data
// descriptor when flag bit 3 announces one. Nothing when there is no local
// header at the entry's offset; errno then tells a read that failed (0: the
// bytes there are no local header, or the archive ends before them).
std::optional<std::uint64_t> RecordLength(HFILE archive, const TZipEntry& entry);

// Copies records in runs: adjacent records join one run until it has reached
// the copy buffer's size. A record that cannot be read whole (the archive
// ends inside it, a read fails) is known by its entry afterwards.
class RunCopier {
public:
    RunCopier(HFILE from, HFILE to, std::vector<std::uint8_t>& buffer);
    // Adds the record of `entry` (RecordLength, given back in `length`); may
    // copy the pending run first. A record without its local header, or one
    // that runs past the end of the archive, fails at once.
    CopyResult Add(const TZipEntry& entry, std::uint64_t& length);
    // Copies what is pending (also where a dropped record ends a run).
    CopyResult Flush();
    // After a read failed: "Damaged entry : NAME" with the cause (the read
    // error, the missing local header, the archive ending inside the data).
    std::string ReadFaultText() const;

private:
    struct Record {
        std::uint64_t end;  // where the record ends in the archive
        const TZipEntry* entry;
    };
    HFILE from_;
    HFILE to_;
    std::vector<std::uint8_t>& buffer_;
    std::uint64_t archiveLength_;
    std::uint64_t start_ = 0;
    std::uint64_t pending_ = 0;
    std::vector<Record> records_;  // those of the pending run
    const TZipEntry* failed_ = nullptr;
    std::string cause_;
};

// The message of a read that failed at `position` while the data of
// `catalogue`'s entries was copied as one piece: the entry whose record holds
// that byte, with the cause (errno `error`; 0: the archive ended there).
std::string DataFaultText(const Catalogue& catalogue, std::uint64_t position, int error);

// The message of a failed copy of kept records: the entry and the cause when
// a read failed, the full disk ("Disk error or Disk full !") when a write did.
std::string CopyFaultText(const RunCopier& runs, CopyResult result);

// Writes the central directory of `catalogue` and the end record with the
// archive comment at the current position of `file`, reporting progress with
// "Adding central directory headers...". `end` receives the counts and the size.
bool WriteDirectoryTo(TZipFile& zip, HFILE file, const Catalogue& catalogue, EndRecord& end);

// What the records and the central directory of `catalogue` take, by the
// catalogue's lengths: the size a rewrite that keeps them needs at least.
// With `kept`, only the entries it accepts count.
std::uint64_t CatalogueBytes(const Catalogue& catalogue,
                             const std::function<bool(const TZipEntry&)>& kept = {});

// The keys of the stored names of an add list: an old entry whose display
// name's key is among them is replaced (the comparison of InAddList).
std::unordered_set<std::string> ReplacedNames(const FileList& files, bool storePaths);
std::string ReplaceKey(std::string_view displayName);

// Closes a handle when it goes out of scope.
class ScopedHandle {
public:
    explicit ScopedHandle(HFILE handle = HFILE_ERROR) : handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HFILE Get() const { return handle_; }
    bool Ok() const { return handle_ != HFILE_ERROR; }
    void Reset(HFILE handle = HFILE_ERROR) {
        if (handle_ != HFILE_ERROR) _lclose(handle_);
        handle_ = handle;
    }

private:
    HFILE handle_;
};

inline long Position(HFILE file) { return _llseek(file, 0, FILE_CURRENT); }

// The largest offset a ZIP record without Zip64 can name: diskette sets stay within it.
inline constexpr std::uint64_t kMaxZipOffset = 0xFFFFFFFFull;

// Write buffer of the new file of a rewrite: small records and the 32,000-byte
// pieces of the copies reach the file in large writes.
inline constexpr std::size_t kRewriteBufferSize = 1024 * 1024;

inline constexpr const char* kDiskErrorText = "Disk error or Disk full !";
// Why a listed file did not go in, before its path (TZipFile::NotAdded).
inline constexpr const char* kCannotRead = "Cannot read file, not added : ";
inline constexpr const char* kNotARegularFile = "Not a regular file, not added : ";

// A listed path as a path inside the archive: "/" between its parts, and no
// empty, "." or ".." parts (a ".." takes the part before it away, or is
// dropped at the start), so no stored name reaches above the archive's root.
std::string PathInsideArchive(const std::string& path);

// The name an entry is matched by when files are added: a directory entry
// ("DIR\") stands for the directory DIR.
std::string NameKey(std::string displayName);

// Sees that an add stores no name twice, before anything is written: a host
// file listed again under its name (the same path, or another name of the
// same file) stays in `files` once; two different files under one name refuse
// the add, with "Two files would be stored under one name, nothing added :
// \r\nFIRST\r\nSECOND" and `files` emptied (nothing went in). False then.
bool KeepEachNameOnce(TZipFile& zip, FileList& files, bool storePaths);

// Entries without data (volume labels, directories and empty files) are stored
// with sizes and CRC 0. With a password an empty file is still encrypted, as
// other tools do: its data is the 12-byte encryption header alone. True when
// the caller must write that header.
bool PrepareDataFreeEntry(CentralHeader& central, bool passwordGiven);

// The file information of the volume label item of an add list.
TFileInfo LabelItemInfo(const std::string& path);

// A new entry for a listed file as the add writes it: the central header from
// `file` and the archive's host system (on Unix with the file's mode in the
// high word of the external attributes), the name in its stored form, a
// directory's with a separator behind it; flags, method, CRC and sizes are the caller's.
std::unique_ptr<TZipEntry> NewAddedEntry(const TFileInfo& file, const std::string& storedName, std::uint8_t osType,
                                         std::uint64_t localHeaderOffset);

}  // namespace engine
