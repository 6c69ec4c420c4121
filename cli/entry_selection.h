// Which entries the operands of extract, test, delete and entry-comment name:
// a full stored path ("/" separators), or a shell-style pattern matched
// against the full path as unzip matches it; --masks adds the title masks of
// the desktop program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zip_file.h"

namespace cli {

// Whether `path` matches `pattern`: "*" any run of characters, "/" included;
// "?" one character; "[...]" one character of a set, with ranges "a-z", "!"
// or "^" first for the complement and "]" first standing for itself; "\"
// takes the next character as it is. Characters are UTF-8 characters; case counts.
bool MatchesEntryPattern(std::string_view path, std::string_view pattern);

// An entry's name as the operands give it: "/" separators, a name made on Unix
// in another character set than UTF-8 in its own bytes (as a shell has it).
std::string OperandName(const engine::TZipFile& zip, std::size_t index);

struct Selection {
    std::vector<std::size_t> indices;    // catalogue order
    std::vector<std::string> unmatched;  // operands that named no entry
};

// The entries that one of `operands` names (every entry when there are none)
// and, with `masks` (";"-separated), whose title matches one of them.
Selection SelectEntries(const engine::TZipFile& zip, const std::vector<std::string>& operands,
                        const std::optional<std::string>& masks);

}  // namespace cli
