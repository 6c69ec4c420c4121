// tarvo-cli comment ARCHIVE [--set TEXT|--from FILE|--clear]: shows the archive
// comment, or replaces it and writes the central directory again.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"

namespace cli {
namespace {

constexpr std::size_t kMaxComment = 0xFFFF;

}  // namespace

int RunComment(const Options& options) {
    const auto set = options.Value("set");
    const auto from = options.Value("from");
    const bool clear = options.Has("clear");
    if (options.operands.size() != 1 || (set ? 1 : 0) + (from ? 1 : 0) + (clear ? 1 : 0) > 1)
        return UsageError("tarvo-cli comment ARCHIVE [--set TEXT|--from FILE|--clear]");
    std::string text;
    if (set) text = *set;
    if (from) {
        std::ifstream in(*from, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tarvo-cli: cannot read \"%s\"\n", from->c_str());
            return kExitUsage;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.size() > kMaxComment) {
        std::fprintf(stderr, "tarvo-cli: a comment holds at most %zu bytes\n", kMaxComment);
        return kExitUsage;
    }

    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    if (!set && !from && !clear) {
        std::string shown = zip.ArchiveCommentDisplayText();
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
