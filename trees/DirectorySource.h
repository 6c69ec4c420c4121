// Reading one directory for the directory tree: host directories through the
// file system, diskette drives through whatever medium layer is installed.
#pragma once

#include <QString>

#include <memory>
#include <vector>

struct DirectoryEntry {
    QString name;
    bool isDirectory = false;
};

class DirectorySource {
public:
    virtual ~DirectorySource() = default;
    // The entries in the order the search returns them, without "." and "..";
    // a directory that cannot be read gives none.
    virtual std::vector<DirectoryEntry> Read(const QString& directory) = 0;
};

// Host directories; hidden and special files are listed too.
class HostDirectorySource : public DirectorySource {
public:
    std::vector<DirectoryEntry> Read(const QString& directory) override;
};

// A drive with no medium layer behind it: every read finds nothing.
class EmptyDirectorySource : public DirectorySource {
public:
    std::vector<DirectoryEntry> Read(const QString&) override { return {}; }
};
