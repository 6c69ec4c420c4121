// tarvo-cli sort ARCHIVE: the entries ordered by name, data rewritten in that order.
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"

namespace cli {

int RunSort(const Options& options) {
    if (options.operands.size() != 1) return UsageError("tarvo-cli sort ARCHIVE");
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (RefusesUpdate(zip)) return kExitFailed;
    bool ok = zip.Sort();
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
