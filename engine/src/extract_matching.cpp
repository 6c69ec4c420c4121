// ExtractMatching: the entries below an archive directory whose titles match
// a set of masks, extracted with their relative paths.
#include <algorithm>

#include "ascii_case.h"
#include "engine/file_list.h"
#include "engine/safe_target.h"
#include "engine/zip_file.h"
#include "platform/fat12/diskette_path.h"
#include "platform/msgbox.h"

namespace engine {
namespace {

// Drops the first `count` components ("\" separated) of a name.
std::string_view DropComponents(std::string_view name, int count) {
    for (int i = 0; i < count; ++i) {
        auto slash = name.find('\\');
        if (slash == std::string_view::npos) return {};
        name.remove_prefix(slash + 1);
    }
    return name;
}

}  // namespace

std::string ExtractRoot(const std::string& targetDir) {
    std::string root = targetDir;
    // "B:\" names a diskette's root as "b:" does; on the host a backslash is part of a name.
    if (platform::fat12::hasDriveLetter(root) && !root.empty() && root.back() == '\\') root.back() = '/';
    if (root.empty() || root.back() != '/') root += '/';
    return root;
}

ExtractItem ExtractItemBelow(const std::string& root, std::string_view displayName, std::size_t index, int level) {
    std::string relative = RelativeArchivePath(DropComponents(displayName, level - 1));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::size_t nul = relative.find('\0');
    if (nul != std::string::npos) relative.resize(nul);
    std::string path = root + relative;
    ExtractItem item;
    const std::size_t cut = path.find_last_of('/');
    item.TargetDir = path.substr(0, cut == 0 ? 1 : cut);  // the root keeps its "/"
    item.Index = index;
    item.Root = root;
    if (nul != std::string::npos) item.Title = path.substr(cut + 1);
    return item;
}

bool TZipFile::ExtractMatching(HWND window, const std::string& targetDir, const std::string& archiveDir,
                               const std::string& masks, int level, std::string& password, std::size_t maxLength) {
    const std::string root = ExtractRoot(targetDir);
    // Entries below the directory, not those of a sibling whose name merely
    // starts the same way ("docs" is no prefix of "docs2\a.txt").
    std::string below = LowerAscii(archiveDir);
    while (!below.empty() && below.back() == '\\') below.pop_back();
    if (!below.empty()) below += '\\';
    const std::vector<std::string> maskList = SplitMasks(masks);
    ExtractWorkList work;
    // Each entry once, however many of the masks it matches. Matching is
    // case-blind; the names written keep the archive's case, which a
    // case-sensitive file system would otherwise change. The catalogue finds
    // the entries below the directory without going through all of them, as
    // the window asks once for each directory at the top.
    for (std::size_t i : Catalogue.StartingWith(below)) {
        const std::string_view name = Catalogue[i].DisplayName();
        const std::string title = TitleOf(name);
        if (std::none_of(maskList.begin(), maskList.end(),
                         [&](const std::string& mask) { return MatchesMask(title, mask); }))
            continue;
        work.push_back(ExtractItemBelow(root, HostNameOf(Catalogue[i]), i, level));
    }
    if (work.empty()) {
        EngineBox(ParentWindow, "No files found in :\r\n\r\n\"" + archiveDir + "\"", MB_OK | MB_ICONSTOP);
        return true;
    }
    return ExtractList(window, work, password, maxLength, false);
}

}  // namespace engine
