// tarvo-cli delete ARCHIVE MASK...: every entry whose file title matches one of
// the masks, then one compaction.
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace cli {

int RunDelete(const Options& options) {
    if (options.operands.size() < 2) return UsageError("tarvo-cli delete ARCHIVE MASK...");
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (zip.Spanned) {
        ::MessageBox(nullptr, "Cannot update Spanned file !", "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }
    bool found = false;
    // From the last entry down, so the indices still to visit stay valid.
    for (std::size_t i = zip.Count(); i-- > 0;) {
        for (std::size_t m = 1; m < options.operands.size(); ++m) {
            if (engine::TZipFile::MatchesMask(zip.EntryTitle(i), options.operands[m])) {
                zip.DeleteEntry(i);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        ::MessageBox(nullptr, "No files found !", "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }
    bool ok = zip.Compact();
    // The engine has said why; closing must not try a second time.
    zip.NeedsRewrite = false;
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
