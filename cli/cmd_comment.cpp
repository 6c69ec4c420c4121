// tarvo-cli comment ARCHIVE [--set TEXT|--from FILE|--clear]: shows the archive
// comment, or replaces it and writes the central directory again.
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "platform/bounded_read.h"
#include "terminal_text.h"

namespace cli {
namespace {

constexpr std::size_t kMaxComment = 0xFFFF;

}  // namespace

int RunComment(const Options& options) {
    const auto set = options.Value("set");
    const auto from = options.Value("from");
    const bool clear = options.Has("clear");
    if ((set ? 1 : 0) + (from ? 1 : 0) + (clear ? 1 : 0) > 1)
        return UsageError(options, "--set, --from and --clear exclude each other");
    std::string text;
    if (set) text = *set;
    if (from) {
        // Read no further than a comment can be long: FILE may be a device that never ends.
        switch (platform::ReadFileBounded(*from, kMaxComment, text)) {
        case platform::ReadOutcome::Complete: break;
        case platform::ReadOutcome::Failed:
            std::fprintf(stderr, "tarvo-cli: cannot read \"%s\"\n", Printable(*from, false).c_str());
            return kExitUsage;
        case platform::ReadOutcome::TooLarge: text.resize(kMaxComment + 1); break;
        }
    }
    if (text.size() > kMaxComment) {
        std::fprintf(stderr, "tarvo-cli: a comment holds at most %zu bytes\n", kMaxComment);
        return kExitUsage;
    }

    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (!set && !from && !clear) {
        std::string shown = Printable(zip.ArchiveCommentDisplayText());
        if (!shown.empty()) std::printf("%s%s", shown.c_str(), shown.back() == '\n' ? "" : "\n");
        zip.Close();
        return kExitOk;
    }
    if (RefusesDamagedDirectory(zip)) return kExitFailed;
    zip.SetArchiveComment(text);
    bool ok = zip.WriteCentralDirectory();
    zip.CentralDirty = false;
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
