// TZipFile: one ZIP archive, its catalogue and the operations on it. The
// implementation is spread over engine/src by responsibility (state and events,
// opening, entry accessors, masks, ...); further operations join as files of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/errors.h"
#include "engine/extract_list.h"
#include "engine/file_info.h"
#include "engine/zip_dialog.h"
#include "engine/zip_entry.h"
#include "engine/zip_records.h"
#include "platform/files.h"
#include "platform/winmsg.h"

namespace engine {

class TZipFile;

using Eprogress = std::function<void(TZipFile* sender, std::uint16_t progress)>;
using Estatus = std::function<void(TZipFile* sender, const std::string& msg)>;

inline constexpr const char* kEngineCaption = "Dromik Ver 1.2";
inline constexpr std::size_t kCopyBufferSize = 32000;
inline constexpr std::size_t kSearchWindowSize = 32000;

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
    std::uint8_t OsType = 0;
    std::uint8_t OverwriteMode = 2;
    std::uint8_t CompressionLevel = 9;
    bool Spanned = false;
    bool IsSfx = false;
    std::uint32_t SfxLength = 0;
    bool Cancel = false;
    HWND ParentWindow = nullptr;

    // Archive-level operations.
    bool Open(const std::string& name);
    bool CreateNew(const std::string& name);
    bool Flush();
    void Close();
    bool CheckLibraries();
    void WriteEmptyEndRecord(HFILE handle);
    void SetOsType(std::uint8_t value);
    void SetParentWindow(HWND handle) { ParentWindow = handle; }

    // Pending writes (compaction and the central directory) done by Flush and Close.
    bool Compact();
    bool WriteCentralDirectory();

    // Entry accessors; Index is 0-based and below Count() (others give empty values).
    std::size_t Count() const { return Catalogue.Count(); }
    std::string EntryName(std::size_t index) const;
    std::string EntryTitle(std::size_t index) const;
    std::string EntryDateText(std::size_t index) const;
    std::string EntryTimeText(std::size_t index) const;
    std::uint32_t EntrySize(std::size_t index) const;
    std::uint32_t EntryPackedSize(std::size_t index) const;
    std::string EntryMethodName(std::size_t index) const;
    std::uint16_t EntryAttributes(std::size_t index) const;
    void SetEntryAttributes(std::size_t index, std::uint16_t attributes);
    bool EntryEncrypted(std::size_t index) const;
    std::uint32_t EntryCrc(std::size_t index) const;
    // Comments: the stored text, or nothing when absent.
    const std::string* EntryComment(std::size_t index) const;
    void SetEntryComment(std::size_t index, const std::string& text);
    const std::string* ArchiveComment() const { return HasArchiveComment ? &ArchiveCommentText : nullptr; }
    void SetArchiveComment(const std::string& text);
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

    // Reads that continue on the next diskette of a spanned set; `handle` may be
    // replaced by the handle of the next diskette's file.
    long SpanRead(HFILE& handle, void* buffer, long count);
    // Prompts for diskette `disk` (0-based) of the set; false when cancelled.
    bool AskDisk(HWND window, char drive, std::uint16_t disk, bool readMode, bool format);
    // The diskette drive letter of ArchiveName ('A' for "a:..."), or 0 for a host path.
    char ArchiveDrive() const;

    // Searches for the first local header signature from the start of an open
    // file and leaves it positioned there; -1 when there is none.
    static long FindFirstLocalHeader(HFILE handle);
    // Searches backwards for the end record signature and leaves the file
    // positioned at it; -1 when there is none.
    static long FindEndRecord(HFILE handle);

    // Expands one entry with the decompression library: `archive` positioned at
    // the entry's data (a diskette change during the call replaces it), `out` the
    // output file or 0 when only testing. `crc` receives the CRC-32 of what came
    // out; true when the library processed the entry.
    bool Expand(HFILE& archive, HFILE out, std::uint32_t compressedSize, std::uint32_t uncompressedSize,
                std::uint16_t method, std::uint16_t flags, std::uint32_t& crc, const std::string& password);
    // Extracts (or, with testOnly, tests) the entries of `list` in order; boxes
    // of the loop belong to `window`. A password entered at the prompt serves
    // every later item. False when stopped, or when any entry did not come out
    // sound (even if the user chose to go on past it).
    bool ExtractList(HWND window, const ExtractWorkList& list, std::string& password, std::size_t maxLength,
                     bool testOnly);
    // Extracts every entry below `archiveDir` (lower case, "\" separators, may be
    // empty) whose title matches one of `masks` (";"-separated) into `targetDir`,
    // dropping the first level - 1 components of each name. True when nothing matched.
    bool ExtractMatching(HWND window, const std::string& targetDir, const std::string& archiveDir,
                         const std::string& masks, int level, std::string& password, std::size_t maxLength);
    // The overwrite decision for an existing `target` about to receive entry
    // `index`: true to replace it. Fills CurrentFile; a Cancel answer sets Cancel.
    bool ShouldReplace(const std::string& target, std::size_t index, HWND window);

    // The archive handle of the codec call in progress (HFILE_ERROR between calls).
    HFILE ExpandArchiveHandle = HFILE_ERROR;

    // Shows an engine message box ("Dromik Ver 1.2"); returns the answer.
    int EngineBox(HWND owner, const std::string& text, unsigned type) const;

private:
    bool ReadCentralDirectory();
    void FreeCatalogue();
};

}  // namespace engine
