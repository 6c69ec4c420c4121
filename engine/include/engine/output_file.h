// One extracted file on its way from the engine to its final name: its data
// gathered or written beside that name, then stamped and put under it, or dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/safe_target.h"
#include "engine/zip_entry.h"
#include "platform/files.h"

namespace engine {

// One extracted file on its way. `root` is the directory the caller chose: it
// is created with every missing parent, symlinks and all. Below it every
// directory is created or entered without following a symlink. The data goes
// into a new file beside the final name, never into an existing file; only the
// complete file takes the final name (replacing a file or a symlink there, not
// what a symlink points to); a small file whose name nobody has is made under
// it when its data is complete and checked, and filled in one write. On a
// diskette medium, which has no links, a file whose name nobody has is made
// under it; one that replaces another is written beside it (an 8.3 name of
// the program's own) and renamed over it once complete.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `path` must lie below `root` with no ".", ".." or empty component. A
    // folder, a device or `avoid` (the archive being read) at the final name
    // is refused. False when the file could not be made; see Error.
    // `newFileSize`, when given, says that nothing stood at `path` when the
    // caller looked and how many bytes the data will be: data of a small file
    // is gathered in memory and the file made under its name at Commit,
    // complete, in one write (no unnamed file to link, which costs a small file
    // as much as its data); what stands at the name by then is looked at then.
    bool Create(const std::string& root, const std::string& path,
                const std::optional<platform::HostFileId>& avoid = std::nullopt,
                std::optional<std::uint64_t> newFileSize = std::nullopt);
    // The handle the data is written through.
    HFILE Handle() const { return handle_; }
    // Finishes the data, gives the file the entry's time and attributes
    // (`stamp`, when given) through its descriptor and puts it under its name.
    bool Commit(const TZipEntry* stamp);
    // Drops the new file; a file already under the final name stays as it was.
    void Discard();

    // errno of the failure of Create or Commit.
    int Error() const { return error_; }
    // Create (or Commit, for a gathered file) refused because the final name is the archive being read.
    bool HitArchive() const { return hitArchive_; }
    // Commit failed because the gathered file could not be made at all.
    bool NotCreated() const { return notCreated_; }

    // The most a file's data may be to be gathered in memory.
    static constexpr std::uint64_t kGatheredLimit = 64 * 1024;

private:
    friend class GatheringBackend;
    // The new file beside the final name, once what stands at that name may be
    // replaced: unnamed where the file system can, else under a new name.
    bool OpenNewFile();
    // Create for a path on a diskette (its 8.3 form).
    bool CreateOnDiskette();
    // Gathered data too large after all: on into a new file, as any other; the
    // file's backend with the data so far in it, nothing with errno.
    std::unique_ptr<platform::FileBackend> Spill();
    // Writes the gathered data whole into `file` and lets it go; false with errno.
    bool PutGathered(platform::FileBackend& file);
    // The gathered data as a file under its final name.
    bool MakeGathered(const TZipEntry* stamp);
    // The new file, complete, stamped and put under its final name.
    bool PlaceNewFile(const TZipEntry* stamp);
    // Takes the final name away from the file made under it here, if it still has it.
    void RemoveOwnName();
    bool Fail(int error);
    // Links the file made without a name into its directory as `name`.
    bool LinkTheFile(const std::string& name);
    // The same under a new name of its own.
    bool NameTheFile();
    // The file is in place: nothing is left to drop.
    bool Done();
    void CloseDescriptors();

    std::string path_;       // final path
    std::string finalName_;  // host files: the final name and the new file's
    std::string newName_;    // name in `directory_` (none while the file has none); diskette files: the new file's path
    std::optional<platform::HostFileId> avoid_;
    SharedFolder directory_;
    int file_ = -1;  // the new file's descriptor, for its stamp and its name; the handle writes through it
    HFILE handle_ = HFILE_ERROR;
    bool onDiskette_ = false;
    bool gathering_ = false;
    std::vector<char> gathered_;
    int error_ = 0;
    bool hitArchive_ = false;
    bool notCreated_ = false;
};

// The symbolic link `path` below `root` to `target`, made as files are: its
// folders entered without following a link, a folder, a device or `avoid` at
// the name refused (`hitArchive` set for the archive), a file or a link there
// replaced and never followed. Made under a name of its own, given the
// entry's time and renamed into place. False with errno.
inline constexpr std::size_t kMaxLinkTarget = 4095;
bool MakeTargetLink(const std::string& root, const std::string& path, const std::string& target,
                    const TZipEntry& stamp, const std::optional<platform::HostFileId>& avoid, bool* hitArchive);

}  // namespace engine
