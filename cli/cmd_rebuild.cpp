// tarvo-cli rebuild ARCHIVE: a new central directory from the local headers,
// also for a file whose end record is gone and which therefore cannot be opened.
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "engine_watch.h"

namespace cli {

int RunRebuild(const Options& options) {
    const std::string& path = options.operands[0];
    HFILE probe = _lopen(path, OF_READ);
    if (probe == HFILE_ERROR) {
        std::fprintf(stderr, "tarvo-cli: cannot open \"%s\"\n", path.c_str());
        return kExitUsage;
    }
    const bool hasEndRecord = engine::TZipFile::FindEndRecord(probe) >= 0;
    _lclose(probe);

    engine::TZipFile zip;
    EngineWatch watch(zip, options);
    bool ok = false;
    if (hasEndRecord) {
        // A damaged central directory still opens (with its count message).
        if (!OpenArchive(zip, path)) return kExitUsage;
        if (RefusesSpanned(zip)) return kExitFailed;
        ok = zip.Rebuild();
    } else {
        if (!zip.CheckLibraries()) return kExitUsage;
        ok = zip.RebuildFile(path);
    }
    if (ok) std::printf("%zu entries rebuilt\n", zip.Count());
    // Entries kept by the user's yes still leave the others lost.
    const bool complete = !zip.RecoveredPartly;
    zip.Close();
    return ok && complete ? kExitOk : kExitFailed;
}

}  // namespace cli
