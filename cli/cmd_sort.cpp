// tarvo-cli sort ARCHIVE: the entries ordered by name, data rewritten in that order.
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "engine_watch.h"

namespace cli {

int RunSort(const Options& options) {
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (RefusesUpdate(zip)) return kExitFailed;
    EngineWatch watch(zip, options);
    bool ok = zip.Sort();
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
