// 8.3 names in their 11-byte directory form ("NAME    EXT"), volume labels and
// DOS wildcard patterns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::fat12 {

using DirName = std::array<std::uint8_t, 11>;

// "name.ext" -> "NAME    EXT": letters are upper-cased; a name of 1 to 8
// characters with an optional extension of 1 to 3; null when any character is
// not allowed in a DOS name (blanks, wildcards, separators, controls) or a part
// is too long. Bytes from 80h pass unchanged (code page 437).
std::optional<DirName> makeDirName(std::string_view name);
// The 8.3 name a file named on the host gets on the volume, as DOS cuts a
// longer name: upper case, the part before the first dot cut to 8 characters
// and the part after the last one to 3 ("copyright" COPYRIGH, "notes.tar.gz"
// NOTES.GZ); blanks and leading dots dropped, every other character a DOS
// name cannot hold (also each character beyond ASCII, the host's names being
// UTF-8) written as "_". A valid 8.3 name stays as it is, upper-cased. Null
// when nothing is left of the name.
std::optional<DirName> shortDirName(std::string_view hostName);
// "NAME    EXT" -> "NAME.EXT" (or "NAME" without extension).
std::string displayName(const DirName& name);

// A volume label: up to 11 characters, blanks allowed inside, upper-cased.
std::optional<DirName> makeLabelName(std::string_view label);
// The label as text, trailing blanks removed ("PKBACK# 001").
std::string labelText(const DirName& name);

// "*.ZIP", "A?C.*": '*' fills the rest of its part with '?'. Null when invalid.
std::optional<DirName> makePattern(std::string_view pattern);
// '?' in the pattern matches any byte, blank padding included.
bool matchesPattern(const DirName& name, const DirName& pattern);

}  // namespace platform::fat12
