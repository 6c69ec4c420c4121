// Outcome of a FAT12 volume operation.
#pragma once

#include <string>

namespace platform::fat12 {

enum class Status {
    Ok,
    NotFound,        // no such file or directory
    PathNotFound,    // a directory on the way does not exist
    Exists,          // the name is taken
    InvalidName,     // not a valid 8.3 name
    DirectoryFull,   // the root directory has no free entry
    DiskFull,        // no free cluster
    NotEmpty,        // directory still holds entries
    IsDirectory,     // a file operation on a directory
    NotDirectory,    // a directory operation on a file
    AccessDenied,    // read-only entry, or a volume label
    WriteProtected,  // the medium refuses writes
    IoError,         // a sector could not be read or written
    Damaged,         // the FAT or a directory is inconsistent
};

// A short English description for messages and logs.
std::string describe(Status status);

}  // namespace platform::fat12
