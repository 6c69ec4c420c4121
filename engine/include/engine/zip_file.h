// TZipFile: one ZIP archive, its catalogue and the operations on it. The
// implementation is spread over engine/src by responsibility (state and events,
// opening, entry accessors, masks, ...); further operations join as files of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/entry_times.h"
#include "engine/errors.h"
#include "engine/extract_list.h"
#include "engine/file_info.h"
#include "engine/file_list.h"
#include "engine/zip_dialog.h"
#include "engine/zip_entry.h"
#include "engine/zip_records.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/winmsg.h"

namespace engine {

class TZipFile;
class CompressSink;
class AheadCompression;
struct CompressOutcome;
class ArchiveRewrite;
class ScopedHandle;

// How entries added with a password are encrypted.
enum class EncryptionKind : std::uint8_t { Traditional, Aes256 };

// What the AES checks of one entry found.
enum class AesCheck : std::uint8_t { Sound, WrongPassword, AuthenticationFailed };

using Eprogress = std::function<void(TZipFile* sender, std::uint16_t progress)>;
using Estatus = std::function<void(TZipFile* sender, const std::string& msg)>;
// A list run (ExtractList, for a test or an extraction) begins (`done` false)
// and ends (`done` true) its work on the entry of catalogue index `index`. An
// entry the run stopped inside of (a cancel, a diskette not given) has no end.
using EentryWork = std::function<void(TZipFile* sender, std::size_t index, bool done)>;

inline constexpr const char* kEngineCaption = "Dromik Ver 1.2";
inline constexpr std::size_t kCopyBufferSize = 32000;
inline constexpr std::size_t kSearchWindowSize = 32000;
// The longest password the engine's prompt, and every password field of the
// dialogs, takes; extracting a file or a folder of the window keeps to it.
inline constexpr std::size_t kPasswordPromptLength = 80;
// The longest password any other command passes on (the maxLength of the
// engine's password calls).
inline constexpr std::size_t kPasswordLength = 255;

class TZipFile {
public:
    TZipFile();
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // Events, called with this component as sender; status text before progress.
    Eprogress OnProgress;
    Eprogress OnOVerallProgress;
    Estatus OnStatusMessage;
    EentryWork OnEntryWork;

    // State.
    std::unique_ptr<TZipDialog> Dialog;
    std::string ArchiveName;
    engine::Catalogue Catalogue;
    bool IsOpen = false;
    bool CatalogueValid = false;
    engine::EndRecord EndRecord{};  // as last read, and as it will be written
    bool CentralDirty = false;
    bool NeedsRewrite = false;
    std::uint16_t CurrentDisk = 0;
    bool FormatDisks = false;
    std::vector<std::uint8_t> CopyBuffer;
    TFileInfo CurrentFile;
    // Host system written into new entries: 0 MS-DOS, 3 Unix (the file's mode
    // goes into the high word of the external attributes), 10 Win32.
    std::uint8_t OsType = 0;
    // Symbolic links in an add list go in as links (host Unix, their target as
    // the data), not as the files they lead to.
    bool StoreLinks = false;
    std::uint8_t OverwriteMode = 2;
    // The answer "Yes to all" or "No to all" gave to the overwrite question: in
    // force until the front end forgets it, at the start of its next command.
    enum class OverwriteAnswer { Ask, ReplaceAll, KeepAll };
    OverwriteAnswer RememberedOverwrite = OverwriteAnswer::Ask;
    std::uint8_t CompressionLevel = 9;
    // The cipher of entries added or recompressed with a password.
    EncryptionKind Encryption = EncryptionKind::Traditional;
    bool Spanned = false;
    // A split archive: a spanned set whose "diskettes" are the host files
    // NAME.z01, NAME.z02, ... beside NAME.zip, which holds the last one, as
    // zip -s and 7-Zip write them. Found by Open; set by a split write.
    bool Split = false;
    // Writing a split archive (AddFilesSpanned): the most bytes a piece holds.
    std::uint64_t SplitSize = 0;
    static constexpr std::uint64_t kSmallestPiece = 64 * 1024;
    // True while the pieces of a split archive are being written.
    bool SplitWriting() const { return splitWriting_; }
    // While a split archive is written, a header record of `size` bytes that
    // no longer fits in the piece of `handle` makes the piece end there, so
    // that the record starts the next one: readers of split archives expect
    // every header whole within a piece. False when the next piece cannot be made.
    bool KeepRecordWhole(HFILE& handle, std::uint64_t size);
    bool IsSfx = false;
    std::uint64_t SfxLength = 0;
    bool Cancel = false;
    // The diskette (0-based) whose prompt was cancelled during the last
    // ExtractList: the entries after it were neither tested nor extracted.
    std::optional<std::uint16_t> DiskNotGiven;
    HWND ParentWindow = nullptr;
    // Worker threads for the codec work of testing, extracting, adding and
    // recompressing many entries (the front ends set it: --threads, the
    // Threads setting); 1 does all of it on the calling thread. Archives,
    // files, messages and questions come out the same either way.
    unsigned Threads = 1;

    // Archive-level operations.
    bool Open(const std::string& name);
    bool CreateNew(const std::string& name);
    bool Flush();
    void Close();
    bool CheckLibraries();
    void WriteEmptyEndRecord(HFILE handle);
    // Accepts 0, 3 or 10; anything else shows "Invalid Os type !".
    void SetOsType(std::uint8_t value);
    void SetParentWindow(HWND handle) { ParentWindow = handle; }

    // Pending writes (compaction and the central directory) done by Flush and Close.
    bool Compact();
    bool WriteCentralDirectory();

    // Adding and updating (add_files.cpp, replace_entry.cpp). `files` keeps on
    // return exactly the files that went in.
    bool AddFiles(FileList& files, bool moveFiles, bool freshen, bool addMode, bool storePaths, bool update,
                  bool volumeLabel, const std::string& password);
    // What the last add of files (AddFiles, AddFilesSpanned) did not store of
    // the files listed, one text each that names the file and why ("Cannot
    // read file, not added : PATH"): the front end tells the user, and the
    // add, though it stored the rest, did not store everything.
    std::vector<std::string> NotAdded;
    // Set when the last AddFiles found nothing to do ("Nothing to do !"):
    // nothing went wrong, and nothing went in.
    bool NothingToDo = false;
    bool ReplaceEntry(std::size_t index, const std::string& sourceArchive);

    // Deleting (delete_entry.cpp): DeleteEntry defers the rewrite to Flush, Close
    // or Compact; RemoveEntry compacts at once.
    void DeleteEntry(std::size_t index);
    // DeleteEntry for every index of `indices` (catalogue indices as they are
    // before the call, in any order), in one pass over the catalogue.
    void DeleteEntries(const std::vector<std::size_t>& indices);
    bool RemoveEntry(std::size_t index);

    // Writes source over target in place after the free-space check and cuts
    // target at source's length: how a rewrite ends on a diskette, which
    // cannot rename (copy_over.cpp).
    bool CopyOver(const std::string& source, const std::string& target);
    // Copies the executable stub of a self-extracting archive from `archive` to `dst`.
    bool CopyStub(HFILE archive, HFILE dst);
    // Opens the archive for reading front to back: the directory, or the entries
    // one after the other, come from large reads ahead.
    static HFILE OpenForReading(const std::string& name);
    // Whether the file is a self-extracting program (its name ends in EXE, or it
    // is a Linux program): IsSfx after opening it.
    static bool SelfExtractingFile(const std::string& name);

    // The write half of the codec bridge: compresses `src` (at its start) into
    // `dst`, encrypting when a password is given (deflate_bridge.cpp).
    bool Deflate(TZipEntry& entry, const std::string& password, int level, std::uint16_t& internalAttributes,
                 std::uint64_t uncompressedSize, std::uint64_t& compressedSize, std::uint32_t& crc, HFILE dst,
                 HFILE src);
    // The same with the stream a worker made (compress_ahead.h), which
    // `drain` hands over: written and reported as COMPRESS would have; `read`
    // is how much input the worker had.
    bool DeflateAhead(TZipEntry& entry, const std::string& password, std::uint16_t& internalAttributes,
                      std::uint64_t& compressedSize, std::uint32_t& crc, HFILE dst,
                      const std::function<CompressOutcome(CompressSink&)>& drain, std::uint64_t& read);
    // A listed file `source` deflated into `dst` for `entry`: from the stream a
    // worker made when it read this very file (`compressed`, may be null), here
    // otherwise. `read` is how much of the file went in.
    bool DeflateListed(TZipEntry& entry, const std::string& password, AheadCompression* compressed, HFILE source,
                       HFILE dst, std::uint64_t& read);

    // 1-based index of the entry stored for the listed `item`, 0 when there is none.
    std::size_t FindEntry(const FileListItem& item, bool storePaths) const;
    // True when entry `index` is not older than the file; fills CurrentFile.
    bool NotNewer(const std::string& path, std::size_t index);
    static bool InAddList(const FileList& files, const std::string& name, bool storePaths);
    // The display name a listed path is stored under: the path without its drive
    // part ("/" or "A:\"), or its file title.
    static std::string StoredNameOf(const std::string& path, bool storePaths);
    // The same as the host's bytes ("/" separators), which a new entry's name
    // is made of: a host name that is no UTF-8 goes in as it is.
    static std::string ArchivePathOf(const std::string& path, bool storePaths);
    // The same for a listed item: from its StoredFrom on when paths are
    // stored; a volume label item's under its title alone.
    static std::string StoredNameOf(const FileListItem& item, bool storePaths);
    static std::string ArchivePathOf(const FileListItem& item, bool storePaths);

    // Archive tools (rebuild.cpp, sort.cpp, recompress.cpp). Rebuild recreates
    // the catalogue from the local headers and rewrites the archive; Sort orders
    // the entries by name (case-insensitive) and rewrites the data in that order;
    // Recompress deflates every entry again at `level` with a new password (none
    // when empty). A failed Recompress leaves the archive file and the catalogue
    // as they were.
    bool Rebuild();
    // Set by Rebuild when the local headers did not give what the end record
    // and the directory list (the count, the names, the offsets), also when
    // the user chose to keep the entries recovered.
    bool RecoveredPartly = false;
    // Rebuilds the file `name` whose end record is missing, so it cannot be opened.
    bool RebuildFile(const std::string& name);
    bool Sort();
    bool Recompress(const std::string& oldPassword, const std::string& newPassword, int level);
    // The order of Sort: lower-cased names compared byte by byte.
    static bool SortsBefore(std::string_view a, std::string_view b);

    // Entry accessors; Index is 0-based and below Count() (others give empty values).
    std::size_t Count() const { return Catalogue.Count(); }
    std::string EntryName(std::size_t index) const;
    std::string EntryTitle(std::size_t index) const;
    // The name a file made of the entry takes on the host (engine::HostNameOf).
    std::string EntryHostName(std::size_t index) const;
    std::string EntryDateText(std::size_t index) const;
    std::string EntryTimeText(std::size_t index) const;
    // The DOS date and time the entry is shown with: its exact time (extended
    // timestamp or NTFS field) in the local zone, else its stamp as stored.
    platform::DosDateTime EntryShownStamp(std::size_t index) const;
    // The modification time (EntryModificationTime of entry_times.h): exact from
    // an extra field, else the DOS stamp read in the local zone.
    std::optional<EntryTime> EntryModified(std::size_t index) const;
    std::uint64_t EntrySize(std::size_t index) const;
    std::uint64_t EntryPackedSize(std::size_t index) const;
    std::string EntryMethodName(std::size_t index) const;
    std::uint16_t EntryAttributes(std::size_t index) const;
    // The DOS attributes become exactly `attributes`; an entry made on Unix keeps
    // its mode in the high word, with write bits following the read-only bit.
    void SetEntryAttributes(std::size_t index, std::uint16_t attributes);
    // The Unix mode (file type, setuid, setgid and sticky bits, permissions)
    // of an entry made on Unix; nothing for an entry of another system.
    std::optional<std::uint16_t> EntryMode(std::size_t index) const;
    // The permission bits (0777) of an entry made on Unix become those of
    // `permissions`; its file type, setuid, setgid and sticky bits and its DOS
    // attributes stay. A mode that names no file type gets that of a file (of
    // a folder for a name ending in a separator), so that peers take the bits.
    void SetEntryPermissions(std::size_t index, std::uint16_t permissions);
    bool EntryEncrypted(std::size_t index) const;
    // The target of a symbolic link entry (made on Unix), read quietly for
    // display: empty when it cannot be read without a question (encrypted, in
    // a set of diskettes, damaged); nothing for an entry that is no link.
    std::optional<std::string> EntryLinkTarget(std::size_t index);
    std::uint32_t EntryCrc(std::size_t index) const;
    // Comments: the stored text, or nothing when absent.
    std::optional<std::string_view> EntryComment(std::size_t index) const;
    void SetEntryComment(std::size_t index, const std::string& text);
    const std::string* ArchiveComment() const { return HasArchiveComment ? &ArchiveCommentText : nullptr; }
    void SetArchiveComment(const std::string& text);
    // An entry comment from UTF-8 text, stored in the character set the entry's
    // texts are read in (CP437 unless the entry is marked UTF-8 or comes from
    // Unix); text that CP437 cannot hold stays UTF-8. Archive comments carry no
    // such mark and are read as UTF-8 when valid, so SetArchiveComment takes UTF-8 as is.
    void SetEntryCommentText(std::size_t index, const std::string& utf8);
    // Comments as UTF-8 text for display.
    std::string EntryCommentText(std::size_t index) const;
    std::string ArchiveCommentDisplayText() const;
    bool EntryChanged(std::size_t index, const std::string& path);
    int AverageRatio() const;
    static bool MatchesMask(const std::string& name, const std::string& mask);
    void AskPassword(std::string& password, std::size_t maxLength);

    // The archive comment bytes as stored (EndRec.commentLength of them).
    std::string ArchiveCommentText;
    bool HasArchiveComment = false;

    // Progress contract of every operation.
    void Step(const std::string& msg, std::uint16_t pos, std::uint16_t total);
    void Overall(const std::string& msg, std::uint16_t pos, std::uint16_t total);
    // The same for counts that may pass 16 bits (the entries of a Zip64
    // archive): both are halved until they fit, which keeps the percentage.
    void StepCount(const std::string& msg, std::uint64_t pos, std::uint64_t total);
    void OverallCount(const std::string& msg, std::uint64_t pos, std::uint64_t total);

    // Reads that continue on the next diskette of a spanned set; `handle` may be
    // replaced by the handle of the next diskette's file.
    long SpanRead(HFILE& handle, void* buffer, long count);
    // Skips `count` bytes by reading them (SpanRead through CopyBuffer).
    long SpanSkip(HFILE& handle, long count);
    // Writes that go on on the next diskette when the medium fills up; the
    // count written, a negative value on an error, -1 when a prompt was cancelled.
    long SpanWrite(HFILE& handle, const void* buffer, long count);
    // Closes `handle` and asks for the next diskette, on which the archive's
    // file is created; false when cancelled or the file cannot be made.
    bool NextDiskForWrite(HFILE& handle);
    // Copies `count` bytes from `src` (plain reads) to `dst` (SpanWrite).
    bool SpanCopy(HFILE& dst, HFILE src, std::uint64_t count);
    // The engine's encrypted copy (header and data as the free EncryptCopy of
    // traditional_cipher.h writes them), written with SpanWrite so that in a
    // set it goes on on the next diskette; it is the one the operations of
    // this class call. A diskette reached meanwhile is left in SpanWriteHandle.
    bool EncryptCopy(HFILE src, HFILE dst, std::uint64_t count, std::uint32_t crc, const std::string& password);
    // Creates the spanned archive ArchiveName over diskettes from `files`.
    bool AddFilesSpanned(FileList& files, bool storePaths, bool formatDisks, bool volumeLabel,
                         const std::string& password);
    // True when the volume label a directory search finds in `root` ("A:\")
    // is exactly `label` (the search form, "PKBACK#.001").
    static bool LabelIs(const std::string& root, const std::string& label);
    // Prompts for diskette `disk` (0-based) of the set; false when cancelled.
    bool AskDisk(HWND window, char drive, std::uint16_t disk, bool readMode, bool format);
    // What the drive of `root` (A:\) holds when it is not the diskette a
    // prompt asked for, as the prompt then says it.
    std::string DisketteFound(const std::string& root) const;
    // The diskettes of the set being written, by index: what the drive held
    // when each was taken (platform::DisketteIdentity).
    std::vector<std::string> SetDiskettes;
    // On a drive of an image set that holds its image of the start, puts in
    // the image that ends the newest set of ArchiveName's name (or else the
    // highest-numbered image, as at start), where opening the set begins.
    void PlaceNewestSetEnd();
    // After a set was written to an image set: names the images above its
    // last one that belong to an earlier set, which it left as they were.
    void ReportImagesLeftBehind();
    // The file that holds diskette `disk` of a set: the archive's name on each
    // diskette of a drive; for a split archive, its piece (NAME.zip for the last).
    std::string DiskFileName(std::uint16_t disk) const;
    // Piece `disk` (0-based) of a split archive: NAME.z01 for 0, its letter in
    // the case of the archive's extension (NAME.ZIP: NAME.Z01), or in the
    // other case with `otherCase` (zip writes .z01 beside NAME.ZIP).
    std::string PieceName(std::uint16_t disk, bool otherCase = false) const;
    // The diskette drive letter of ArchiveName ('A' for "a:..."), or 0 for a host path.
    char ArchiveDrive() const;

    // Searches for the first local header signature from the start of an open
    // file and leaves it positioned there; -1 when there is none.
    static long FindFirstLocalHeader(HFILE handle);
    // Searches backwards for the end record signature and leaves the file
    // positioned at it; -1 when there is none.
    static long FindEndRecord(HFILE handle);
    // The length of a stub put in front of an archive without its offsets
    // being adjusted: the central directory, which ends at the end record
    // `endAt`, is then found that far behind the offset the record gives. 0
    // when the directory is where the record says (or is not found at all).
    static std::uint64_t UnadjustedStubLength(HFILE handle, long endAt, const engine::EndRecord& end);
    // True when the archive's first local header has its values masked, as
    // those of an archive with an encrypted central directory are.
    static bool FirstLocalHeaderIsMasked(HFILE handle);
    // True when the local headers of the catalogue's first and last entries
    // are found at their recorded offsets plus `shift`.
    bool LocalHeadersAt(HFILE handle, std::uint64_t shift) const;

    // Expands one entry with the decompression library: `archive` positioned at
    // the entry's data (a diskette change during the call replaces it), `out` the
    // output file or 0 when only testing. `crc` receives the CRC-32 of what came
    // out; true when the entry decoded whole (LastDecode says what went wrong
    // otherwise). Sizes beyond the library's 32 bits are bounded and checked by
    // the engine itself (wide_transfer.h).
    bool Expand(HFILE& archive, HFILE out, std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                std::uint16_t method, std::uint16_t flags, std::uint32_t& crc, const std::string& password);
    // Extracts (or, with testOnly, tests) the entries of `list` in order; boxes
    // of the loop belong to `window`. A password entered at the prompt serves
    // every later item. False when stopped, or when any entry did not come out
    // sound (even if the user chose to go on past it).
    bool ExtractList(HWND window, const ExtractWorkList& list, std::string& password, std::size_t maxLength,
                     bool testOnly);
    // Extracts every entry below `archiveDir` (any case, "\" separators, may be
    // empty) whose title matches one of `masks` (";"-separated) into `targetDir`,
    // dropping the first level - 1 components of each name. True when nothing matched.
    bool ExtractMatching(HWND window, const std::string& targetDir, const std::string& archiveDir,
                         const std::string& masks, int level, std::string& password, std::size_t maxLength);
    // The overwrite decision for an existing `target` about to receive entry
    // `index`: true to replace it. Fills CurrentFile; a Cancel answer sets Cancel.
    bool ShouldReplace(const std::string& target, std::size_t index, HWND window);

    // What the library said of the last Expand: its result (VELUNPACK_*) and,
    // for a member that needs more memory than can be given, the MiB it needs.
    struct DecodeOutcome {
        std::int16_t result = 0;
        std::uint32_t memoryMiB = 0;
    };
    DecodeOutcome LastDecode;

    // AES entries (aes_expand.cpp, aes_write.cpp).
    // Expands an AES entry like Expand: checks the password verifier first,
    // serves the library the decrypted data of the real method and compares
    // the authentication code afterwards; `check` says what was found.
    bool ExpandAes(HFILE& archive, HFILE out, const TZipEntry& entry, std::uint32_t& crc,
                   const std::string& password, AesCheck& check);
    // With a password and AES chosen, a new entry for a file (not a directory
    // or a volume label) is marked for AES before its local header is written.
    void ChooseEncryption(TZipEntry& entry, const std::string& password) const;
    // Bytes encryption adds to an entry's data: the traditional header or the
    // AES salt, verifier and code.
    static std::uint32_t EncryptionOverhead(const TZipEntry& entry);
    // Writes `count` bytes of `src` (from its start) to `dst` encrypted as the
    // entry is marked (with SpanWrite, as EncryptCopy does).
    bool EncryptEntryData(const TZipEntry& entry, HFILE src, HFILE dst, std::uint64_t count, std::uint32_t crc,
                          const std::string& password);

    // Shows an engine message box ("Dromik Ver 1.2"); returns the answer.
    int EngineBox(HWND owner, const std::string& text, unsigned type) const;

    // The archive file as it was when the catalogue was read from it (or last
    // written): a rewrite refuses to start when the file is no longer this one.
    std::optional<platform::FileIdentity> ArchiveIdentity;
    // Called with the open archive whose catalogue is being read: notes its
    // identity and removes what killed runs left beside it.
    void ArchiveOpened(HFILE file);

private:
    // What Deflate and DeflateAhead share: the stream that `compress` puts
    // into a file (dst, or a temporary one to encrypt or to span from), its
    // length checked against the 32 bits `compress` gives back with its success.
    bool DeflateThrough(TZipEntry& entry, const std::string& password, std::uint64_t& compressedSize,
                        const std::uint32_t& crc, HFILE dst,
                        const std::function<std::pair<bool, std::uint32_t>(HFILE out)>& compress);
    // The handle SpanWrite last wrote through: callers that passed a copy of
    // their handle find there the file of a diskette reached meanwhile.
    HFILE SpanWriteHandle = HFILE_ERROR;
    bool ReadCentralDirectory();
    // WriteCentralDirectory's two ways (central_directory.cpp).
    bool RewriteDirectory();
    bool WriteDirectoryInPlace();
    // What a failed in-place write changed on the directory's diskette `disk`
    // is put back from `before`, the bytes it held from `offset` on.
    void PutBackDirectory(std::uint16_t disk, long offset, const std::string& before, bool madeLater);
    // AddFiles after its new entries (their local headers already in place):
    // the merge of the kept entries, the central directory and the copy over the archive.
    bool FinishAdd(const FileList& files, bool storePaths, engine::Catalogue& fresh, ScopedHandle& archive,
                   ArchiveRewrite& temp, std::uint64_t writeEnd);
    // Replaces the archive by the finished new file; on success `rewritten`
    // and `end` describe the archive from then on.
    bool CommitRewrite(engine::Catalogue& rewritten, const engine::EndRecord& end, ArchiveRewrite& temp);
    // While a split archive is written its last piece is a NAME.zNN too; it
    // becomes NAME.zip once the end record is in it.
    bool splitWriting_ = false;
    // Writes what fits of `count` bytes on the diskette (or piece) of `handle`.
    long WriteOnDisk(HFILE handle, const void* buffer, long count);
    // Set by CopyOver when its message told the user the source holds the archive.
    bool copyOverNamedSource_ = false;
    friend class ArchiveRewrite;
    void FreeCatalogue();
};

}  // namespace engine
