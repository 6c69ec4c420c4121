// Where extracted files may go: names from an archive are made relative before
// they reach a host path, and files are created so that nothing below the
// target directory (a symlink, a "..") can lead the write elsewhere.
#pragma once

#include <string>

#include "platform/files.h"

namespace engine {

// An archive name ("\" separators) without a drive prefix, leading separators,
// empty, "." or ".." components: what is left can only go down from a target.
std::string RelativeArchivePath(const std::string& displayName);

// True when a file title can name a file inside one directory: not empty, no
// separator of either kind, not "." or "..", no NUL.
bool IsSafeTitle(const std::string& title);

// True for "a:..." and "A:\..." names, which live on a diskette medium.
bool IsDriveLetterPath(const std::string& path);

// True when something (also a dangling symlink) exists at the host path.
bool TargetExists(const std::string& path);

// Creates (truncates) the file `path`. `root` is the directory the caller chose:
// it is created with every missing parent, symlinks and all. Below it every
// directory is created or entered without following a symlink, and a symlink
// at the file's own place is removed rather than written through. `path` must
// lie below `root` (or directly in it) with no ".", ".." or empty component;
// anything else fails. HFILE_ERROR when the file could not be created.
HFILE CreateTargetFile(const std::string& root, const std::string& path);

}  // namespace engine
