// A file on disk as the engine describes it before adding or overwriting it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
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
// device, a socket): it goes into no archive. A link described as a link is none.
bool IsSpecialFile(const TFileInfo& info);

// A symbolic link as itself, not what it leads to: its mode, times and the
// length of its target; nothing when `path` is no link.
std::optional<TFileInfo> DescribeLink(const std::string& path);

// The DOS attributes a link stored as a link gets: archive, and hidden when
// its title starts with ".".
std::uint16_t LinkAttributes(const std::string& title);

// The target a symbolic link holds; nothing when it cannot be read.
std::optional<std::string> LinkTargetOf(const std::string& path);

// The same description from what opening the file told (platform::OpenDescribed),
// with no further lookups.
TFileInfo DescribeOpenedFile(const std::string& path, const platform::OpenedFileFacts& facts);

}  // namespace engine
