// tarvo-cli test ARCHIVE: expands every entry without writing and checks its CRC.
#include <cstdio>

#include "cli_password.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"

namespace cli {

int RunTest(const Options& options) {
    if (options.operands.size() != 1) return UsageError("tarvo-cli test ARCHIVE [--password PW]");
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;

    engine::ExtractWorkList list;
    list.reserve(zip.Count());
    for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({std::string(), i, std::string()});
    std::string password = GivenPassword(options);
    bool ok = zip.ExtractList(nullptr, list, password, 255, true);
    // A directory that could not be read completely is an error of the archive too.
    ok = ok && !zip.Cancel && zip.CatalogueValid;
    zip.Close();
    std::puts(ok ? "Zip file verified !" : "Zip file has errors !");
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
