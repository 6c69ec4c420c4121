// Where below the target folder an entry may be written.
#pragma once

#include <string>

#include "sfx/target_folder.h"

namespace sfx {

enum class NameRules { kPosix, kWindows };

// The rules of the system this program runs on.
NameRules HostNameRules();

// The path below the target that an entry name (UTF-8, "/" or "\" between its
// parts) is extracted to. A drive ("C:"), leading separators, empty parts, "."
// and ".." are dropped, so nothing lands outside the target; control characters
// become "_". Under Windows rules the characters that Windows forbids in names
// become "_" too, trailing dots and blanks go (Windows would drop them, turning
// ".. " into ".."), and device names (CON, NUL, COM1, ...) get a leading "_".
// Empty when nothing of the name is left.
RelativePath SafeRelativePath(const std::string& name, NameRules rules);

// The path as text, with the system's separator.
std::string JoinedPath(const RelativePath& path, NameRules rules);

}  // namespace sfx
