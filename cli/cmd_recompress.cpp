// tarvo-cli recompress ARCHIVE --level N [--old-password PW] [--new-password PW]
// [--encryption aes256|traditional]: every entry deflated again; prints the
// average ratio before and after.
#include <cstdio>

#include "add_arguments.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "thread_count.h"
#include "password_source.h"

namespace cli {

int RunRecompress(const Options& options) {
    std::uint8_t level = 0;
    if (!options.Value("level") || !ParseAddLevel(options, level))
        return UsageError(options, "recompress needs --level 1, 3, 6 or 9");
    engine::EncryptionKind encryption = engine::EncryptionKind::Traditional;
    if (!ParseEncryption(options, encryption)) return UsageError(options, "--encryption takes aes256 or traditional");
    unsigned threads = 1;
    if (!ParseThreads(options, threads)) return UsageError(options, kThreadsUsage);
    const auto oldPassword = GivenPassword(options, "old-password");
    const auto newPassword = GivenPassword(options, "new-password");
    if (!oldPassword || !newPassword) return kExitUsage;
    engine::TZipFile zip;
    zip.Threads = threads;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (RefusesUpdate(zip)) return kExitFailed;
    if (zip.Count() == 0) {
        std::fprintf(stderr, "Nothing to do !\n");
        return kExitFailed;
    }
    zip.Encryption = encryption;
    const int before = zip.AverageRatio();
    bool ok = false;
    {
        EngineWatch watch(zip, options);
        ok = zip.Recompress(oldPassword->text, newPassword->text, level);
    }
    if (ok) std::printf("Old overall ratio :  %d%%\nNew overall ratio : %d%%\n", before, zip.AverageRatio());
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
