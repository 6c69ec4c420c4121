// tarvo-cli entry-comment ARCHIVE NAME|PATTERN [--set TEXT|--clear]: shows the
// comment of the entries named, or replaces it and writes the central
// directory again.
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "entry_selection.h"
#include "terminal_text.h"

namespace cli {

int RunEntryComment(const Options& options) {
    const auto set = options.Value("set");
    const bool clear = options.Has("clear");
    if (set && clear) return UsageError(options, "--set and --clear exclude each other");
    if (set && set->size() > 0xFFFF) return UsageError(options, "a comment holds at most 65535 bytes");

    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    bool complete = true;
    const auto selected = SelectedEntries(zip, options, complete);
    if (!selected) return kExitFailed;
    const std::vector<std::size_t>& indices = *selected;
    if (!set && !clear) {
        // One entry shows its comment as it is; several say whose each one is.
        for (std::size_t index : indices) {
            std::string shown = Printable(zip.EntryCommentText(index));
            if (indices.size() > 1) std::printf("%s:\n", Printable(OperandName(zip, index), false).c_str());
            if (!shown.empty()) std::printf("%s%s", shown.c_str(), shown.back() == '\n' ? "" : "\n");
        }
        zip.Close();
        return kExitOk;
    }
    if (RefusesDamagedDirectory(zip)) return kExitFailed;
    for (std::size_t index : indices) zip.SetEntryCommentText(index, set ? *set : std::string());
    bool ok = zip.WriteCentralDirectory();
    zip.CentralDirty = false;
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
