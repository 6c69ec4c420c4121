// Directories of the diskette drives a: and b: for the directory tree: the
// FAT12 volume on the medium the drive holds when the directory is read.
#pragma once

#include "DirectorySource.h"

#include <QStringList>

#include <memory>

namespace platform {
class DisketteProvider;
}

class DisketteDirectorySource : public DirectorySource {
public:
    // Null reads the drives installed for the program at the time of each read.
    explicit DisketteDirectorySource(std::shared_ptr<platform::DisketteProvider> drives = nullptr);

    // "a:\\" or "a:\\DIR\\": the entries as a DOS search of "*.*" with the
    // hidden, system, directory and archive bits finds them, no volume label.
    // A drive that is not configured, empty, unformatted or damaged gives none.
    std::vector<DirectoryEntry> Read(const QString& directory) override;

    // The configured drive letters, upper case ("A", "B").
    QStringList Letters() const;

private:
    std::shared_ptr<platform::DisketteProvider> Drives() const;

    std::shared_ptr<platform::DisketteProvider> drives_;
};
