// tarvo-cli entry-comment ARCHIVE NAME [--set TEXT|--clear]: shows the comment
// of entry NAME ("/" separators), or replaces it and writes the central
// directory again.
#include <algorithm>
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"

namespace cli {

int RunEntryComment(const Options& options) {
    const auto set = options.Value("set");
    const bool clear = options.Has("clear");
    if (options.operands.size() != 2 || (set && clear) || (set && set->size() > 0xFFFF))
        return UsageError("tarvo-cli entry-comment ARCHIVE NAME [--set TEXT|--clear]");
    std::string wanted = options.operands[1];
    std::replace(wanted.begin(), wanted.end(), '/', '\\');

    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    std::size_t index = zip.Count();
    for (std::size_t i = 0; i < zip.Count(); ++i)
        if (zip.EntryName(i) == wanted) {
            index = i;
            break;
        }
    if (index == zip.Count()) {
        std::fprintf(stderr, "tarvo-cli: no entry \"%s\" in the archive\n", options.operands[1].c_str());
        return kExitFailed;
    }
    if (!set && !clear) {
        std::string shown = zip.EntryCommentText(index);
        if (!shown.empty()) std::printf("%s\n", shown.c_str());
        zip.Close();
        return kExitOk;
    }
    if (RefusesDamagedDirectory(zip)) return kExitFailed;
    zip.SetEntryCommentText(index, set ? *set : std::string());
    bool ok = zip.WriteCentralDirectory();
    zip.CentralDirty = false;
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
