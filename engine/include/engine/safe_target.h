// Where extracted files may go: names from an archive are made relative before
// they reach a host path, and files and folders are created so that nothing
// below the target directory (a symlink, a "..", a hard link) can lead a write
// or a change of mode or time elsewhere.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/zip_entry.h"
#include "platform/files.h"

namespace engine {

// An archive name ("\" separators) without a drive prefix, leading separators,
// empty, "." or ".." components: what is left can only go down from a target.
std::string RelativeArchivePath(std::string_view displayName);
// The last component of that: the name of the file an entry makes.
std::string RelativeArchiveTitle(std::string_view displayName);
// Whether RelativeArchiveTitle gives a title at all, without making it.
bool HasRelativeTitle(std::string_view displayName);

// True when a file title can name a file inside one directory: not empty, no
// separator of either kind, not "." or "..", no NUL.
bool IsSafeTitle(const std::string& title);

// The most bytes one component of a host path can have (a name in one folder).
inline constexpr std::size_t kMaxHostNameBytes = 255;
// True when a part of `path` between separators is longer than that: no file
// system here can make it, so an entry that would need it is refused by name.
bool HasOverlongComponent(const std::string& path);

// True for a path on a configured diskette drive ("a:...", "A:\..."): what
// goes there is written through the drive's FAT12 volume. A drive letter that
// no drive stands behind is a part of a host name like any other.
bool IsDisketteTarget(const std::string& path);
// A diskette target as its volume names it, every part below the drive the
// 8.3 name the volume gives it ("a:/docs/readme.markdown" is
// "A:\DOCS\README.MAR"); nothing when a part has no such name.
std::optional<std::string> DisketteTargetPath(const std::string& path);
// Where a file or folder titled `title` goes in the folder `dir` (the folder
// itself for an empty title): on the host the two joined by "/", on a
// diskette in its 8.3 form; nothing when a diskette has no name for it.
std::optional<std::string> TargetPathIn(const std::string& dir, const std::string& title);

// What stands at the path a file is extracted to, looked at once: whether
// anything does (also a dangling symlink), and whether that is the archive
// itself, on the host the file `archive` under a name of its own (not through
// a link at its place), on a diskette the same name as `archivePath`.
struct TargetFacts {
    bool exists = false;
    bool isArchive = false;
};
TargetFacts LookAtTarget(const std::string& path, const std::string& archivePath,
                         const std::optional<platform::HostFileId>& archive);

// A folder entered for output files, closed with the last of its users.
class OpenFolder {
public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int Descriptor() const { return fd_; }

private:
    int fd_;
};
using SharedFolder = std::shared_ptr<const OpenFolder>;

// While one exists, the folder last entered for an output file stays open and
// serves the next file of the same folder (for the extraction it belongs to; a
// file's folder is never looked up by its name once entered, so this changes
// nothing of where files may go).
class TargetFolderCache {
public:
    TargetFolderCache();
    ~TargetFolderCache();
    TargetFolderCache(const TargetFolderCache&) = delete;
    TargetFolderCache& operator=(const TargetFolderCache&) = delete;

    SharedFolder Find(const std::string& key) const;
    void Keep(const std::string& key, SharedFolder folder);
    void Forget();
    // True the first time the extraction enters the folder `id` (device, inode).
    bool FirstEntry(const std::pair<std::uint64_t, std::uint64_t>& id);
    // The same for a folder of a diskette, by its path.
    bool FirstDisketteEntry(const std::string& folder);
    // A diskette path an entry's file is about to take: the entry that took
    // it before in this extraction (two names cut to the same 8.3 name), or
    // nothing when it is this entry's.
    std::optional<std::string> ClaimDisketteName(const std::string& path, std::string_view entryName);

    static TargetFolderCache* current;

private:
    TargetFolderCache* outer_;
    std::string key_;
    SharedFolder folder_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
    std::set<std::string> disketteFolders_;
    std::map<std::string, std::string> disketteNames_;
};

// True when the folder `dir` is `root` itself or lies below it, by components
// none of which is empty, "." or "..". A target folder built from names in an
// archive passes this before anything goes into it.
bool StaysBelowTarget(const std::string& root, const std::string& dir);

// The folder a new file at `path` goes into, entered below `root` without
// following a symlink and made where missing (every missing parent of `root`
// too), and the file's name in it. Nothing, with errno, when `path` does not
// lie below `root` (EINVAL) or a folder on the way cannot be made or entered.
struct FolderPlace {
    SharedFolder folder;
    std::string name;
};
std::optional<FolderPlace> EnterFolderOf(const std::string& root, const std::string& path);

// Every missing folder of a diskette path (in its 8.3 form) in turn: all but
// the last part of `path`, or all of them with `whole`. Failures show when a
// file is made there.
void MakeDisketteFolders(const std::string& path, bool whole);

// Creates the folder `path` below `root` (the same rules as for files) with
// every missing folder on the way; false with errno when it cannot be made.
bool MakeTargetDirectory(const std::string& root, const std::string& path);

// Gives an extracted folder below `root` the entry's time and, for an entry
// made on Unix, its permissions, through the folder's own descriptor.
bool StampTargetDirectory(const std::string& root, const std::string& path, const TZipEntry& entry);

}  // namespace engine
