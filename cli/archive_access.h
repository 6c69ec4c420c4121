// The opening steps the archive commands share: the usage line, opening the
// archive named by the first operand, and refusing updates the engine cannot make.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/zip_file.h"
#include "options.h"

namespace cli {

// Prints "tarvo-cli: WHY" and the command's usage line to stderr; gives kExitUsage.
int UsageError(const Options& options, const std::string& why);

// The front end's error box ("Tarvo 1.8 [Error]"), as the desktop program shows it.
void ErrorBox(const std::string& text);

// Opens `path`; false when it cannot be opened (the engine has said why).
bool OpenArchive(engine::TZipFile& zip, const std::string& path);

// True, with the reason on stderr, when `zip` is a diskette set, which cannot be updated.
bool RefusesSpanned(const engine::TZipFile& zip);
// True, with the reason on stderr, when the central directory is damaged and a
// rewrite would lose the entries it did not list.
bool RefusesDamagedDirectory(const engine::TZipFile& zip);
// Both of the above.
bool RefusesUpdate(const engine::TZipFile& zip);

// The entries the operands after the archive name (and --masks) select, every
// entry without them. When operands or masks select none, says "No files
// found !" and gives nothing; operands that named nothing are reported one by
// one. `complete` tells whether every operand named an entry.
std::optional<std::vector<std::size_t>> SelectedEntries(const engine::TZipFile& zip, const Options& options,
                                                        bool& complete);

}  // namespace cli
