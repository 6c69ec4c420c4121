// An engine stand-in for the window and frame tests: archives are names in a
// table, each with its entries. The commands' operations are written down in
// `calls`, one line each, and all give `answer`.
#pragma once

#include "ArchiveEngine.h"

#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

struct FakeArchive {
    std::vector<std::string> names;
    std::vector<EntryInfo> entries;  // parallel to names
    bool spanned = false;
    std::map<int, std::string> links;  // entry index -> where the link leads
};

inline std::map<std::string, FakeArchive>& FakeArchives() {
    static std::map<std::string, FakeArchive> archives;
    return archives;
}

class FakeEngine : public ArchiveEngine {
public:
    bool Open(const std::string& fileName) override {
        auto it = FakeArchives().find(fileName);
        if (it == FakeArchives().end()) return false;
        current_ = it->second;
        return true;
    }
    void Close() override { current_ = {}; }
    int Count() const override { return static_cast<int>(current_.names.size()); }
    std::string EntryName(int i) const override { return current_.names.at(static_cast<size_t>(i)); }
    std::optional<std::string> LinkTarget(int i) override {
        auto it = current_.links.find(i);
        return it == current_.links.end() ? std::nullopt : std::optional(it->second);
    }
    void SetEvents(ArchiveEvents* events) override { events_ = events; }
    EntryInfo Entry(int i) const override { return current_.entries.at(static_cast<size_t>(i)); }
    std::string ArchiveComment() const override { return {}; }
    bool IsSfx() const override { return false; }
    bool Spanned() const override { return current_.spanned; }
    void SetCancel(bool on) override { cancel = on; }
    void SetOverwriteMode(int mode) override { overwriteMode = mode; }
    void SetCompressionLevel(int level) override { compressionLevel = level; }
    bool CreateNew(const std::string&) override { return true; }

    bool CheckLibraries() override { return Call("CheckLibraries"); }
    bool Flush() override { return Call("Flush"); }
    bool Compact() override { return Call("Compact"); }
    bool Cancelled() const override { return cancel; }
    std::optional<std::uint16_t> DiskNotGiven() const override { return std::nullopt; }
    int AverageRatio() const override { return 0; }

    std::string EntryTitle(std::size_t index) const override {
        const std::string& name = current_.names.at(index);
        return name.substr(name.rfind('\\') + 1);
    }
    bool EntryEncrypted(std::size_t index) const override { return current_.entries.at(index).flags & 1; }
    std::uint16_t EntryAttributes(std::size_t index) const override { return current_.entries.at(index).attributes; }
    void SetEntryAttributes(std::size_t index, std::uint16_t attributes) override {
        current_.entries.at(index).attributes = attributes;
        Call("SetEntryAttributes " + std::to_string(index) + " " + std::to_string(attributes));
    }
    std::uint32_t EntryCrc(std::size_t) const override { return 0; }
    bool EntryChanged(std::size_t, const std::string&) override { return false; }
    std::string EntryCommentText(std::size_t index) const override { return current_.entries.at(index).comment; }
    void SetEntryCommentText(std::size_t index, const std::string& utf8) override {
        current_.entries.at(index).comment = utf8;
        Call("SetEntryCommentText " + std::to_string(index));
    }
    void SetEntryComment(std::size_t index, const std::string& text) override {
        current_.entries.at(index).comment = text;
        Call("SetEntryComment " + std::to_string(index));
    }
    void SetArchiveComment(const std::string&) override { Call("SetArchiveComment"); }

    void AskPassword(std::string& password, std::size_t maxLength) override {
        Call("AskPassword " + std::to_string(maxLength));
        password = typedPassword.substr(0, maxLength);
    }
    bool ExtractList(HWND, const engine::ExtractWorkList& list, std::string& password, std::size_t maxLength,
                     bool testOnly) override {
        std::string text = testOnly ? "TestList" : "ExtractList";
        for (const engine::ExtractItem& item : list) text += " " + std::to_string(item.Index);
        if (duringWork) duringWork(*this);
        return Call(text + " password \"" + password + "\" up to " + std::to_string(maxLength));
    }
    bool ExtractMatching(HWND, const std::string&, const std::string& archiveDir, const std::string& masks, int level,
                         std::string&, std::size_t maxLength) override {
        if (duringWork) duringWork(*this);
        return Call("ExtractMatching " + archiveDir + " " + masks + " level " + std::to_string(level) + " up to " +
                    std::to_string(maxLength));
    }

    bool AddFiles(engine::FileList& files, bool, bool, bool, bool, bool, bool, const std::string&) override {
        return Call("AddFiles " + std::to_string(files.size()));
    }
    bool AddFilesSpanned(engine::FileList& files, bool, bool, bool, const std::string&) override {
        return Call("AddFilesSpanned " + std::to_string(files.size()));
    }
    std::vector<std::string> NotAdded() const override { return {}; }
    bool NothingToDo() const override { return false; }
    bool ReplaceEntryWithFile(std::size_t index, const std::string&, const std::string&, int) override {
        return Call("ReplaceEntryWithFile " + std::to_string(index));
    }
    void DeleteEntry(std::size_t index) override { Call("DeleteEntry " + std::to_string(index)); }
    void DeleteEntries(const std::vector<std::size_t>& indices) override {
        std::string text = "DeleteEntries";
        for (std::size_t i : indices) text += " " + std::to_string(i);
        Call(text);
    }
    bool RemoveEntry(std::size_t index) override { return Call("RemoveEntry " + std::to_string(index)); }

    bool Rebuild() override { return Call("Rebuild"); }
    bool RebuildFile(const std::string&) override { return Call("RebuildFile"); }
    bool Sort() override { return Call("Sort"); }
    bool Recompress(const std::string&, const std::string&, int level) override {
        return Call("Recompress level " + std::to_string(level));
    }

    // Runs inside every test and extraction, before it returns: what the engine reports meanwhile.
    std::function<void(FakeEngine&)> duringWork;
    ArchiveEvents* Events() const { return events_; }
    bool cancel = false;
    int overwriteMode = -1;
    int compressionLevel = -1;
    std::vector<std::string> calls;
    bool answer = true;
    // When set, every operation fails with an exception instead (as one that runs out of memory).
    bool throws = false;
    // What the user types at the engine's password prompt.
    std::string typedPassword;

private:
    bool Call(const std::string& text) {
        calls.push_back(text);
        if (throws) throw std::bad_alloc();
        return answer;
    }

    FakeArchive current_;
    ArchiveEvents* events_ = nullptr;
};
