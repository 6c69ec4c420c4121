// What an extracted file or folder takes over from its entry once its data
// proved sound.
#pragma once

#include <string>

#include "engine/zip_entry.h"

namespace engine {

// The entry's modification time (exact from its extra field, else its DOS
// date and time); for a file its DOS attributes (low 16 bits);
// for an entry made on Unix the permission bits of a regular file or a folder
// (never setuid, setgid or sticky). Everything goes through `fd`, the open
// file or folder itself. Failures are ignored: the data is what counts.
void RestoreEntryStamp(int fd, const TZipEntry& entry, bool folder);

// A symbolic link's own time (a link has no mode of its own): `name` in the
// open folder `dir`, never what it leads to.
void RestoreLinkStamp(int dir, const std::string& name, const TZipEntry& entry);

// The same for a file on a diskette medium, by its path: a FAT12 volume has no
// links, and it keeps DOS attributes of its own.
void RestoreDisketteStamp(const std::string& path, const TZipEntry& entry);

}  // namespace engine
