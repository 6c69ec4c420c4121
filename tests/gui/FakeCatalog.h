// An archive engine stand-in for the tree and window tests: a list of names,
// an Open that succeeds for the names it was told, and scripted events.
#pragma once

#include "ArchiveCatalog.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class FakeCatalog : public ArchiveCatalog {
public:
    explicit FakeCatalog(std::vector<std::string> names = {}) : names(std::move(names)) {}

    bool Open(const std::string& fileName) override {
        opened.push_back(fileName);
        return openable.count(fileName) > 0;
    }
    void Close() override { ++closes; }
    int Count() const override { return static_cast<int>(names.size()); }
    std::string EntryName(int i) const override { return names.at(static_cast<size_t>(i)); }
    void SetEvents(ArchiveEvents* e) override { events = e; }
    std::optional<std::string> LinkTarget(int i) override {
        auto it = links.find(i);
        return it == links.end() ? std::nullopt : std::optional(it->second);
    }

    std::vector<std::string> names;
    std::map<int, std::string> links;  // entry index -> where the link leads
    std::set<std::string> openable;
    std::vector<std::string> opened;
    int closes = 0;
    ArchiveEvents* events = nullptr;
};
