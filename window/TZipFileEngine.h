// The archive engine TZipFile behind the interfaces the archive tree and the
// archive window use; the engine's events arrive as the catalogue's events.
#pragma once

#include "ArchiveEngine.h"

#include "engine/usable_cores.h"
#include "engine/zip_file.h"

// Puts the engine behind the ArchiveEngine interface, mostly by handing calls straight to the one
// engine object it holds. Settings such as level, encryption and threads are stored in that object
// and apply to the commands that follow, so they have to be set first. Results like NotAdded,
// NothingToDo and DiskNotGiven are likewise read from its state after a command. Entries are
// addressed by their index in the catalogue, and most calls pass it on without checking it.
// Progress travels the other way, through the listener given to SetEvents.
class TZipFileEngine : public ArchiveEngine {
public:
    TZipFileEngine();
    ~TZipFileEngine() override;

    bool Open(const std::string& fileName) override;
    void Close() override;
    int Count() const override;
    std::string EntryName(int i) const override;
    // Only negative numbers are caught here; an index past the end goes on to the engine.
    std::optional<std::string> LinkTarget(int i) override {
        return i < 0 ? std::nullopt : zip_.EntryLinkTarget(static_cast<std::size_t>(i));
    }
    // The listener is not owned. Null silences the events, and a listener that is destroyed
    // earlier than this object must be taken out this way first.
    void SetEvents(ArchiveEvents* events) override { events_ = events; }

    EntryInfo Entry(int i) const override;
    std::string ArchiveComment() const override;
    bool IsSfx() const override { return zip_.IsSfx; }
    bool Spanned() const override { return zip_.Spanned; }
    // Sets a flag and returns at once; it does not wait for a running command to stop.
    void SetCancel(bool on) override { zip_.Cancel = on; }
    // The mode is cut to one byte, so 256 would arrive as 0.
    void SetOverwriteMode(int mode) override { zip_.OverwriteMode = static_cast<uint8_t>(mode); }
    void ForgetOverwriteAnswer() override { zip_.RememberedOverwrite = engine::TZipFile::OverwriteAnswer::Ask; }
    void SetCompressionLevel(int level) override { zip_.CompressionLevel = static_cast<uint8_t>(level); }
    bool CreateNew(const std::string& fileName) override;
    void SetOsType(uint8_t value) override { zip_.SetOsType(value); }
    void SetStoreLinks(bool on) override { zip_.StoreLinks = on; }
    // Only 1 selects AES; 0, 2 and every other value select the traditional cipher.
    void SetEncryption(uint8_t kind) override {
        zip_.Encryption = kind == 1 ? engine::EncryptionKind::Aes256 : engine::EncryptionKind::Traditional;
    }
    // Zero asks for as many threads as there are usable cores; 4 stays 4.
    void SetThreads(unsigned threads) override { zip_.Threads = threads == 0 ? engine::UsableCores() : threads; }

    bool CheckLibraries() override { return zip_.CheckLibraries(); }
    bool Flush() override { return zip_.Flush(); }
    bool Compact() override { return zip_.Compact(); }
    bool Cancelled() const override { return zip_.Cancel; }
    // An empty result differs from disk number 0, so test has_value and not the number.
    std::optional<std::uint16_t> DiskNotGiven() const override { return zip_.DiskNotGiven; }
    int AverageRatio() const override { return zip_.AverageRatio(); }

    std::string EntryTitle(std::size_t index) const override { return zip_.EntryTitle(index); }
    bool EntryEncrypted(std::size_t index) const override { return zip_.EntryEncrypted(index); }
    std::uint16_t EntryAttributes(std::size_t index) const override { return zip_.EntryAttributes(index); }
    void SetEntryAttributes(std::size_t index, std::uint16_t attributes) override {
        zip_.SetEntryAttributes(index, attributes);
    }
    // Empty when the engine has no mode to give, which is not the same as a mode of 0.
    std::optional<std::uint16_t> EntryMode(std::size_t index) const override { return zip_.EntryMode(index); }
    void SetEntryPermissions(std::size_t index, std::uint16_t permissions) override {
        zip_.SetEntryPermissions(index, permissions);
    }
    std::uint32_t EntryCrc(std::size_t index) const override { return zip_.EntryCrc(index); }
    bool EntryChanged(std::size_t index, const std::string& path) override { return zip_.EntryChanged(index, path); }
    std::string EntryCommentText(std::size_t index) const override { return zip_.EntryCommentText(index); }
    void SetEntryCommentText(std::size_t index, const std::string& utf8) override {
        zip_.SetEntryCommentText(index, utf8);
    }
    void SetEntryComment(std::size_t index, const std::string& text) override { zip_.SetEntryComment(index, text); }
    void SetArchiveComment(const std::string& text) override { zip_.SetArchiveComment(text); }

    // The password is a changeable reference, here and in both extract calls, so the caller's own
    // string may be different afterwards.
    void AskPassword(std::string& password, std::size_t maxLength) override { zip_.AskPassword(password, maxLength); }
    bool ExtractList(HWND window, const engine::ExtractWorkList& list, std::string& password, std::size_t maxLength,
                     bool testOnly) override {
        return zip_.ExtractList(window, list, password, maxLength, testOnly);
    }
    bool ExtractMatching(HWND window, const std::string& targetDir, const std::string& archiveDir,
                         const std::string& masks, int level, std::string& password, std::size_t maxLength) override {
        return zip_.ExtractMatching(window, targetDir, archiveDir, masks, level, password, maxLength);
    }

    // Six flags in a row: swapping two still compiles. ReplaceEntryWithFile passes false, false,
    // true, false, false, false, which sets addMode alone and, with moveFiles off, does not ask
    // for the source file to be removed.
    bool AddFiles(engine::FileList& files, bool moveFiles, bool freshen, bool addMode, bool storePaths, bool update,
                  bool volumeLabel, const std::string& password) override {
        return zip_.AddFiles(files, moveFiles, freshen, addMode, storePaths, update, volumeLabel, password);
    }
    bool AddFilesSpanned(engine::FileList& files, bool storePaths, bool formatDisks, bool volumeLabel,
                         const std::string& password) override {
        return zip_.AddFilesSpanned(files, storePaths, formatDisks, volumeLabel, password);
    }
    // Returns a copy, which a later add does not alter.
    std::vector<std::string> NotAdded() const override { return zip_.NotAdded; }
    bool NothingToDo() const override { return zip_.NothingToDo; }
    bool ReplaceEntryWithFile(std::size_t index, const std::string& path, const std::string& password,
                              int level) override;
    // Gives no result, unlike RemoveEntry, so a caller that has to know whether it worked cannot
    // learn it from this call.
    void DeleteEntry(std::size_t index) override { zip_.DeleteEntry(index); }
    void DeleteEntries(const std::vector<std::size_t>& indices) override { zip_.DeleteEntries(indices); }
    bool RemoveEntry(std::size_t index) override { return zip_.RemoveEntry(index); }

    bool Rebuild() override { return zip_.Rebuild(); }
    bool RebuildFile(const std::string& name) override { return zip_.RebuildFile(name); }
    bool Sort() override { return zip_.Sort(); }
    // Old password first, then new; both are plain strings, so the compiler does not notice a
    // swap.
    bool Recompress(const std::string& oldPassword, const std::string& newPassword, int level) override {
        return zip_.Recompress(oldPassword, newPassword, level);
    }

    // The engine itself, for tests that look at its state.
    engine::TZipFile& ZipFile() { return zip_; }

private:
    // Its callbacks hold the address of this object, so a copied or moved adapter would still
    // report to the old one. InstallZipFileEngine creates each on the heap, where it stays put.
    engine::TZipFile zip_;
    // Null until SetEvents is called; the callbacks then drop their events.
    ArchiveEvents* events_ = nullptr;
};

// Makes every new archive window use the real engine.
void InstallZipFileEngine();
