// tarvo-cli recompress ARCHIVE --level N [--old-password PW] [--new-password PW]:
// every entry deflated again; prints the average ratio before and after.
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"

namespace cli {

int RunRecompress(const Options& options) {
    auto levelText = options.Value("level");
    int level = -1;
    if (levelText && levelText->size() == 1) level = (*levelText)[0] - '0';
    if (options.operands.size() != 1 || !(level == 1 || level == 3 || level == 6 || level == 9))
        return UsageError("tarvo-cli recompress ARCHIVE --level 1|3|6|9 [--old-password PW] [--new-password PW]");
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (RefusesUpdate(zip)) return kExitFailed;
    if (zip.Count() == 0) {
        std::fprintf(stderr, "Nothing to do !\n");
        return kExitFailed;
    }
    const int before = zip.AverageRatio();
    bool ok = zip.Recompress(options.Value("old-password").value_or(""), options.Value("new-password").value_or(""),
                             level);
    if (ok) std::printf("Old overall ratio :  %d%%\nNew overall ratio : %d%%\n", before, zip.AverageRatio());
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
