// An engine stand-in for the window and frame tests: archives are names in a
// table, each with its entries.
#pragma once

#include "ArchiveEngine.h"

#include <map>
#include <string>
#include <vector>

struct FakeArchive {
    std::vector<std::string> names;
    std::vector<EntryInfo> entries;  // parallel to names
    bool spanned = false;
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
    void SetEvents(ArchiveEvents* events) override { events_ = events; }
    EntryInfo Entry(int i) const override { return current_.entries.at(static_cast<size_t>(i)); }
    std::string ArchiveComment() const override { return {}; }
    bool IsSfx() const override { return false; }
    bool Spanned() const override { return current_.spanned; }
    void SetCancel(bool on) override { cancel = on; }
    void SetOverwriteMode(int mode) override { overwriteMode = mode; }
    void SetCompressionLevel(int level) override { compressionLevel = level; }
    bool CreateNew(const std::string&) override { return true; }

    bool cancel = false;
    int overwriteMode = -1;
    int compressionLevel = -1;

private:
    FakeArchive current_;
    ArchiveEvents* events_ = nullptr;
};
