// What the archive window needs from the engine beyond the tree's catalogue:
// entry details for the information panel, the engine's flags and settings,
// and every operation its commands call. The engine's adapter implements this;
// tests use a stand-in.
#pragma once

#include "ArchiveCatalog.h"
#include "EntryInfo.h"

#include "engine/extract_list.h"
#include "engine/file_list.h"
#include "platform/winmsg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArchiveEngine : public ArchiveCatalog {
public:
    // The information panel and the window's settings.
    virtual EntryInfo Entry(int i) const = 0;
    // The archive comment as UTF-8 text for display.
    virtual std::string ArchiveComment() const = 0;
    virtual bool IsSfx() const = 0;
    virtual bool Spanned() const = 0;
    virtual void SetCancel(bool on) = 0;
    virtual void SetOverwriteMode(int mode) = 0;
    // "Yes to all" or "No to all" of the overwrite question holds for one command.
    virtual void ForgetOverwriteAnswer() {}
    virtual void SetCompressionLevel(int level) = 0;
    virtual bool CreateNew(const std::string& fileName) = 0;
    // The host system written into new entries (0 MS-DOS, 3 Unix).
    virtual void SetOsType(uint8_t) {}
    // Symbolic links listed for an add go in as links, not as what they lead to.
    virtual void SetStoreLinks(bool) {}
    // The cipher of entries added with a password: 0 traditional, 1 AES-256.
    virtual void SetEncryption(uint8_t) {}
    // Threads for the compression and expansion of many entries (the
    // Threads setting): 0 every core the program may use.
    virtual void SetThreads(unsigned) {}

    // What the commands call: the operations of engine::TZipFile under their
    // names there (engine/zip_file.h says what each does). Entry indices are
    // catalogue indices below Count().
    virtual bool CheckLibraries() = 0;
    virtual bool Flush() = 0;
    virtual bool Compact() = 0;
    // The engine's cancel flag: set by SetCancel, and by the engine itself when
    // a prompt of it was cancelled.
    virtual bool Cancelled() const = 0;
    // The diskette the last test or extraction asked for and was not given, if any:
    // the entries on it were not looked at, so there is no verdict on them.
    virtual std::optional<std::uint16_t> DiskNotGiven() const = 0;
    virtual int AverageRatio() const = 0;

    virtual std::string EntryTitle(std::size_t index) const = 0;
    virtual bool EntryEncrypted(std::size_t index) const = 0;
    virtual std::uint16_t EntryAttributes(std::size_t index) const = 0;
    virtual void SetEntryAttributes(std::size_t index, std::uint16_t attributes) = 0;
    // The Unix mode of an entry made on Unix, and its permission bits (the
    // other bits stay); nothing for other entries.
    virtual std::optional<std::uint16_t> EntryMode(std::size_t) const { return std::nullopt; }
    virtual void SetEntryPermissions(std::size_t, std::uint16_t) {}
    virtual std::uint32_t EntryCrc(std::size_t index) const = 0;
    virtual bool EntryChanged(std::size_t index, const std::string& path) = 0;
    virtual std::string EntryCommentText(std::size_t index) const = 0;
    virtual void SetEntryCommentText(std::size_t index, const std::string& utf8) = 0;
    virtual void SetEntryComment(std::size_t index, const std::string& text) = 0;
    virtual void SetArchiveComment(const std::string& text) = 0;

    // Testing and extracting.
    virtual void AskPassword(std::string& password, std::size_t maxLength) = 0;
    virtual bool ExtractList(HWND window, const engine::ExtractWorkList& list, std::string& password,
                             std::size_t maxLength, bool testOnly) = 0;
    virtual bool ExtractMatching(HWND window, const std::string& targetDir, const std::string& archiveDir,
                                 const std::string& masks, int level, std::string& password,
                                 std::size_t maxLength) = 0;

    // Adding, replacing and removing.
    virtual bool AddFiles(engine::FileList& files, bool moveFiles, bool freshen, bool addMode, bool storePaths,
                          bool update, bool volumeLabel, const std::string& password) = 0;
    virtual bool AddFilesSpanned(engine::FileList& files, bool storePaths, bool formatDisks, bool volumeLabel,
                                 const std::string& password) = 0;
    // What the last add did not store, one text per file, and whether it found nothing to do.
    virtual std::vector<std::string> NotAdded() const = 0;
    virtual bool NothingToDo() const = 0;
    // Replaces entry `index` by the file `path`, stored under its file name at
    // compression `level` and, when `password` is not empty, encrypted with it
    // (ReplaceEntry from a one-entry archive made for the purpose).
    virtual bool ReplaceEntryWithFile(std::size_t index, const std::string& path, const std::string& password,
                                      int level) = 0;
    virtual void DeleteEntry(std::size_t index) = 0;
    virtual void DeleteEntries(const std::vector<std::size_t>& indices) = 0;
    virtual bool RemoveEntry(std::size_t index) = 0;

    // The tools on the whole archive.
    virtual bool Rebuild() = 0;
    virtual bool RebuildFile(const std::string& name) = 0;
    virtual bool Sort() = 0;
    virtual bool Recompress(const std::string& oldPassword, const std::string& newPassword, int level) = 0;
};

// How archive windows get their engine; empty until the engine is linked in.
using ArchiveEngineFactory = std::function<std::unique_ptr<ArchiveEngine>()>;
ArchiveEngineFactory& EngineFactory();
