// tarvo-cli sort ARCHIVE: the entries ordered by name, data rewritten in that order.
#include <cstdio>

#include "commands.h"
#include "engine/zip_file.h"

namespace cli {

int RunSort(const Options& options) {
    if (options.operands.size() != 1) {
        std::fprintf(stderr, "usage: tarvo-cli sort ARCHIVE\n");
        return kExitUsage;
    }
    engine::TZipFile zip;
    if (!zip.Open(options.operands[0]) || !zip.IsOpen) return kExitUsage;
    if (zip.Spanned) {
        std::fprintf(stderr, "Cannot update Spanned file !\n");
        return kExitFailed;
    }
    if (!zip.CatalogueValid) {
        std::fprintf(stderr, "tarvo-cli: the central directory is damaged; rebuild the archive first\n");
        return kExitFailed;
    }
    bool ok = zip.Sort();
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
