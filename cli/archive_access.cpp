#include "archive_access.h"

#include <cstdio>

#include "commands.h"

namespace cli {

int UsageError(const char* line) {
    std::fprintf(stderr, "usage: %s\n", line);
    return kExitUsage;
}

bool OpenArchive(engine::TZipFile& zip, const std::string& path) { return zip.Open(path) && zip.IsOpen; }

bool RefusesSpanned(const engine::TZipFile& zip) {
    if (!zip.Spanned) return false;
    std::fprintf(stderr, "Cannot update Spanned file !\n");
    return true;
}

bool RefusesDamagedDirectory(const engine::TZipFile& zip) {
    if (zip.CatalogueValid) return false;
    std::fprintf(stderr, "tarvo-cli: the central directory is damaged; rebuild the archive first\n");
    return true;
}

bool RefusesUpdate(const engine::TZipFile& zip) { return RefusesSpanned(zip) || RefusesDamagedDirectory(zip); }

}  // namespace cli
