// The opening steps the archive commands share: the usage line, opening the
// archive named by the first operand, and refusing updates the engine cannot make.
#pragma once

#include <string>

#include "engine/zip_file.h"

namespace cli {

// Prints "usage: LINE" to stderr; gives kExitUsage.
int UsageError(const char* line);

// Opens `path`; false when it cannot be opened (the engine has said why).
bool OpenArchive(engine::TZipFile& zip, const std::string& path);

// True, with the reason on stderr, when `zip` is a diskette set, which cannot be updated.
bool RefusesSpanned(const engine::TZipFile& zip);
// True, with the reason on stderr, when the central directory is damaged and a
// rewrite would lose the entries it did not list.
bool RefusesDamagedDirectory(const engine::TZipFile& zip);
// Both of the above.
bool RefusesUpdate(const engine::TZipFile& zip);

}  // namespace cli
