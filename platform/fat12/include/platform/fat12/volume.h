// A mounted FAT12 volume: files, directories, the volume label and free space.
// Paths are relative to the volume's root, parts separated by '\' or '/'
// ("DIR\NAME.ZIP"); every part is an 8.3 name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fat12/block_device.h"
#include "platform/fat12/boot_sector.h"
#include "platform/fat12/directory_entry.h"
#include "platform/fat12/fat_table.h"
#include "platform/fat12/status.h"

namespace platform::fat12 {

class Fat12File;

// Where a directory entry sits on the medium.
struct EntryLocation {
    std::uint32_t sector = 0;
    std::uint32_t offset = 0;  // byte offset within the sector
};

// One entry as a directory search reports it. Names read "NAME.EXT"; a volume
// label reads as its 8 + 3 fields joined by a dot ("PKBACK#.001").
struct SearchResult {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

enum class OpenMode { Read, Write, ReadWrite };

class Fat12Volume : public std::enable_shared_from_this<Fat12Volume> {
public:
    // Reads and checks the boot sector and the FAT. On failure returns null,
    // with the status and a readable reason.
    static std::shared_ptr<Fat12Volume> mount(std::shared_ptr<BlockDevice> device, Status* status,
                                              std::string* error);

    const BootParameters& parameters() const { return params_; }
    BlockDevice& device() { return *device_; }
    std::uint32_t freeBytes() const;
    std::uint32_t totalDataBytes() const { return params_.clusterCount() * params_.clusterBytes(); }

    // Creates the file, or empties it when it exists.
    Status createFile(std::string_view path, std::unique_ptr<Fat12File>* file);
    Status openFile(std::string_view path, OpenMode mode, std::unique_ptr<Fat12File>* file);
    Status removeFile(std::string_view path);
    // Gives the file `from` the name `to` in the same directory; a file that
    // had that name goes, its place on the medium taken in one sector write,
    // so that either it or the new file is there whenever the work stops.
    // PathNotFound when the two lie in different directories.
    Status replaceFile(std::string_view from, std::string_view to);
    Status makeDirectory(std::string_view path);
    Status removeDirectory(std::string_view path);
    Status stat(std::string_view path, SearchResult* result);

    // The entries of a directory matching the pattern, DOS style: plain files
    // always; hidden, system and directory entries only when their bits are in
    // attributes. With the volume-label bit only the label is reported.
    Status search(std::string_view directory, std::string_view pattern, std::uint8_t attributes,
                  std::vector<SearchResult>* results);

    // The label text ("PKBACK# 001"); NotFound when the volume has none.
    Status volumeLabel(std::string* label);
    // Creates a label; Exists when the volume already carries one.
    Status createVolumeLabel(std::string_view label);
    // Creates or replaces the label (root entry and the boot sector's copy).
    Status setVolumeLabel(std::string_view label);

private:
    friend class Fat12File;
    struct Directory {
        std::uint16_t firstCluster = 0;  // 0 = the root directory
    };
    struct Found {
        DirectoryEntry entry;
        EntryLocation where;
    };

    Fat12Volume(std::shared_ptr<BlockDevice> device, const BootParameters& params);

    Status directorySectors(Directory dir, std::vector<std::uint32_t>* sectors);
    // Offers each live entry of `dir` (deleted ones skipped, up to the end mark)
    // to visit(entry, where), which returns true to stop there. Ok when it
    // stopped, NotFound when the entries ran out, or the error that ended the walk.
    template <typename Visit>
    Status walkEntries(Directory dir, Visit visit);
    Status findEntry(Directory dir, const DirName& name, Found* found);
    Status findLabel(Found* found);
    // The directory a directory entry leads to; Damaged for a first cluster
    // that cannot start one.
    Status enterDirectory(const DirectoryEntry& entry, Directory* dir) const;
    Status resolveDirectory(std::string_view path, Directory* dir);
    Status resolveParent(std::string_view path, Directory* parent, DirName* leaf);
    // The entry a whole path names (its parent resolved, then the leaf found).
    Status locate(std::string_view path, Found* found);
    Status freeSlot(Directory dir, EntryLocation* where);
    Status writeEntry(const EntryLocation& where, const DirectoryEntry& entry);
    Status markDeleted(const EntryLocation& where);
    Status writeBootLabel(const DirName& label);

    // Cluster chains, checked against loops and out-of-range links.
    Status chainOf(std::uint16_t first, std::vector<std::uint16_t>* chain);
    Status allocateCluster(std::uint16_t previous, std::uint16_t* cluster);
    Status freeChain(std::uint16_t first);
    Status flushFat();
    std::uint32_t firstSectorOf(std::uint16_t cluster) const;
    bool writable() const { return !device_->isWriteProtected(); }

    std::shared_ptr<BlockDevice> device_;
    BootParameters params_;
    FatTable fat_;
    std::uint32_t allocationHint_ = 2;
};

}  // namespace platform::fat12
