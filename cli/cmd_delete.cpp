// tarvo-cli delete ARCHIVE NAME|PATTERN... [--masks M]: every entry named (and,
// with masks, whose title matches one), then one compaction.
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "entry_selection.h"

namespace cli {

int RunDelete(const Options& options) {
    if (options.operands.size() < 2 && !options.Value("masks"))
        return UsageError(options, "delete needs the NAME or PATTERN of an entry, or --masks");
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (RefusesUpdate(zip)) return kExitFailed;
    bool complete = true;
    const auto selected = SelectedEntries(zip, options, complete);
    if (!selected) return kExitFailed;
    const std::vector<std::size_t>& indices = *selected;
    EngineWatch watch(zip, options);
    for (std::size_t index : indices) watch.EntryLine("deleting: " + OperandName(zip, index));
    zip.DeleteEntries(indices);
    bool ok = zip.Compact();
    // The engine has said why; closing must not try a second time.
    zip.NeedsRewrite = false;
    zip.Close();
    return ok && complete ? kExitOk : kExitFailed;
}

}  // namespace cli
