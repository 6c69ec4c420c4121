#include "add_arguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "archive_access.h"
#include "engine/file_list.h"
#include "entry_selection.h"
#include "platform/attributes.h"
#include "terminal_text.h"

namespace cli {

bool ParseAddLevel(const Options& options, std::uint8_t& level) {
    auto value = options.Value("level");
    if (!value) return true;
    if (*value == "1" || *value == "3" || *value == "6" || *value == "9") {
        level = static_cast<std::uint8_t>(std::stoi(*value));
        return true;
    }
    return false;
}

bool ParseEncryption(const Options& options, engine::EncryptionKind& kind) {
    auto value = options.Value("encryption");
    if (!value) return true;
    if (*value == "aes256") kind = engine::EncryptionKind::Aes256;
    else if (*value == "traditional") kind = engine::EncryptionKind::Traditional;
    else return false;
    return true;
}

namespace {

// Links the listing followed or left out, named on stderr.
void ReportLink(const std::string& path, engine::LinkMet what) {
    std::fprintf(stderr, "tarvo-cli: %s: %s (--symlinks stores links)\n", Printable(path, false).c_str(),
                 engine::LinkMetText(what));
}

// The path a listed file would be stored under, as -x patterns see it: "/"
// separators and a folder's with "/" behind it, as zip stores them.
std::string ExcludedPathOf(const std::string& path, bool storePaths, bool storeLinks) {
    std::string stored = engine::TZipFile::ArchivePathOf(path, storePaths);
    struct stat st {};
    const bool folder = (storeLinks ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) == 0 && S_ISDIR(st.st_mode);
    return folder ? stored + "/" : stored;
}

}  // namespace

bool ParseSplitSize(const Options& options, std::uint64_t& size) {
    auto value = options.Value("split");
    if (!value) return true;
    std::uint64_t number = 0;
    std::size_t i = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>((*value)[i] - '0');
        if (number > kLargestPiece) return false;
    }
    if (i == 0) return false;
    unsigned shift = 0;
    if (i + 1 == value->size()) {
        switch ((*value)[i] | 0x20) {
            case 'k': shift = 10; break;
            case 'm': shift = 20; break;
            case 'g': shift = 30; break;
            default: return false;
        }
    } else if (i != value->size()) {
        return false;
    }
    if (number > (kLargestPiece >> shift)) return false;
    number <<= shift;
    if (number < engine::TZipFile::kSmallestPiece) return false;
    size = number;
    return true;
}

std::optional<OperandFiles> ListOperandFiles(const Options& options) {
    const bool recurse = options.Has("recurse");
    const bool storeLinks = options.Has("symlinks");
    const std::uint8_t attributes = options.Has("hidden") ? engine::kListHiddenSystem : engine::kListFiles;
    const auto masks = engine::SplitMasks(options.Value("masks").value_or("*.*"));
    OperandFiles listed;
    // Hidden files and folders a walk left out, each once whatever the masks.
    std::set<std::string> hidden;
    const engine::ListRule rule{storeLinks, ReportLink, [&](const std::string& path) { hidden.insert(path); }};
    for (std::size_t i = 1; i < options.operands.size(); ++i) {
        const std::string& path = options.operands[i];
        // A link named here goes in as a link with --symlinks, else as what it leads to.
        const auto link = storeLinks ? engine::DescribeLink(path) : std::nullopt;
        const auto found = link ? std::optional(link->Attributes) : platform::DosAttributesOf(path);
        if (!found) {
            std::fprintf(stderr, "tarvo-cli: %s: no such file or directory\n", path.c_str());
            listed.everyOperandFound = false;
            continue;
        }
        if (*found & platform::FA_DIRECTORY) {
            for (const auto& mask : masks)
                engine::BuildFileList(listed.files, path, mask, recurse, attributes, {}, rule);
        } else {
            listed.files.push_back({path, engine::kFileObject});
        }
    }
    if (!hidden.empty())
        std::fprintf(stderr, "tarvo-cli: %zu hidden file%s or folder%s left out, names starting with \".\" "
                     "(--hidden adds them)\n", hidden.size(), hidden.size() == 1 ? "" : "s", hidden.size() == 1 ? "" : "s");
    const std::vector<std::string> excluded = options.Values("exclude");
    if (!excluded.empty()) {
        const bool storePaths = !options.Has("no-paths");
        std::erase_if(listed.files, [&](const engine::FileListItem& item) {
            const std::string stored = ExcludedPathOf(item.Path, storePaths, storeLinks);
            return std::any_of(excluded.begin(), excluded.end(),
                               [&](const std::string& pattern) { return MatchesEntryPattern(stored, pattern); });
        });
    }
    if (listed.files.empty()) {
        ErrorBox("No files found !");
        return std::nullopt;
    }
    return listed;
}

bool ReportNotAdded(const engine::TZipFile& zip) {
    for (const std::string& notAdded : zip.NotAdded) ErrorBox(notAdded);
    return zip.NotAdded.empty();
}

}  // namespace cli
