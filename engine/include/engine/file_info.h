// A file on disk as the engine describes it before adding or overwriting it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dostime.h"
#include "platform/files.h"

namespace engine {

struct TFileInfo {
    std::string Path;
    std::string Title;          // the name without its directory
    std::time_t Modified = 0;   // last modification
    std::time_t Accessed = 0;   // last access (the modification time where the medium keeps none)
    platform::DosDateTime Stamp;  // the same as a DOS date and time
    std::string DateText;       // YYYY-MM-DD
    std::string TimeText;       // HH:MM:SS
    std::int64_t Size = 0;
    std::uint16_t Attributes = 0;  // DOS attribute byte
    std::uint32_t Mode = 0;        // host type and permission bits (st_mode); 0 when the host gives none
};

// Attributes from the path itself; a volume label stops there; otherwise time
// and size come from the opened file (directories have size 0).
TFileInfo DescribeFile(const std::string& path);

// A host path that is neither a regular file nor a directory (a FIFO, a
// device, a socket): it goes into no archive.
bool IsSpecialFile(const TFileInfo& info);

// The same description from what opening the file told (platform::OpenDescribed),
// with no further lookups.
TFileInfo DescribeOpenedFile(const std::string& path, const platform::OpenedFileFacts& facts);

}  // namespace engine
