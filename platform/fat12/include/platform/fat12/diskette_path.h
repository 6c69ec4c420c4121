// File names on a diskette drive: "a:NAME.ZIP", "A:\DIR\NAME.ZIP".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::fat12 {

struct DiskettePath {
    char drive = 0;    // upper-case letter
    std::string path;  // "DIR\NAME.ZIP": upper-case 8.3 parts joined by '\'; empty = the root
};

// True when the text starts with a drive letter and a colon.
bool hasDriveLetter(std::string_view text);
// Null when the text has no drive letter or a part is not a valid 8.3 name
// ("." and ".." are refused as well). Both '\' and '/' separate parts.
std::optional<DiskettePath> parseDiskettePath(std::string_view text);

}  // namespace platform::fat12
