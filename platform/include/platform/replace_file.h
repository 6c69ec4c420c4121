// Replacing a host file as a whole: a new file is written beside it and renamed
// over it once it is complete and on the medium, so that at every moment the
// name holds either the old file or the new one. Also what identifies a file
// (to tell whether it changed since it was read).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/inifile.h"  // DirectoryOf

namespace platform {

// Device, inode, size and modification time: enough to notice that another
// program replaced or rewrote a file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Of an open host file (after its writes reached the file), or of a path
// (following links); nothing for files on other media.
std::optional<FileIdentity> IdentityOf(HFILE file);
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// The file a path names, through symbolic links, so that a rename replaces the
// file and not a link to it; the path itself when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// A new, empty file beside `target` (in its directory, so on its file system),
// created exclusively under a hidden temporary name with the target's mode and,
// where allowed, its owner. `error` receives errno when it cannot be made.
HFILE CreateBeside(const std::string& target, std::string& path, int& error);

// Renames `from` over `to` and writes the directory through to the medium.
bool ReplaceByRename(const std::string& from, const std::string& to);

}  // namespace platform
