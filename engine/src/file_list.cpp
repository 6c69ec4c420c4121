// Building lists of disk files by directory, mask and attributes, and deleting
// the files of a list after a move.
#include "engine/file_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include "engine/zip_file.h"
#include "marked_erase.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/files.h"
#include "platform/prompts.h"

namespace engine {
namespace {

constexpr std::uint16_t kSpecialBits =
    platform::FA_HIDDEN | platform::FA_SYSTEM | platform::FA_DIRECTORY | platform::FA_VOLUME;

struct DirectoryName {
    std::string name;
    unsigned char type;  // d_type: DT_UNKNOWN when the file system does not say
    bool operator<(const DirectoryName& other) const { return name < other.name; }
};

// The names of a directory in byte order, so lists come out the same each run.
std::vector<DirectoryName> NamesIn(const std::string& directory) {
    std::vector<DirectoryName> names;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) names.push_back({entry->d_name, entry->d_type});
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The directory entry's own type answers without a lookup, except for links
// and file systems that leave it unknown.
bool IsRealDirectory(const std::string& path, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path, unsigned char type) {
    if (type == DT_LNK) return true;
    if (type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Host paths have no volume labels; a diskette drive's root may hold one,
// reported in the form a directory search gives it ("PKBACK#.001").
std::optional<std::string> DisketteLabelOf(const std::string& drivePart) {
    if (drivePart.size() < 2 || drivePart[1] != ':') return std::nullopt;
    return platform::SearchVolumeLabel(drivePart.substr(0, 2) + "\\");
}

std::mutex labelLock;
VolumeLabelLookup& LabelLookup() {
    static VolumeLabelLookup lookup = DisketteLabelOf;
    return lookup;
}

}  // namespace

void BuildFileList(FileList& list, const std::string& directory, const std::string& mask, bool recurse,
                   std::uint8_t attributes, const ListStatus& status, const ListRule& rule) {
    std::string base = directory;
    if (base.empty() || base.back() != '/') base += '/';
    std::vector<DirectoryName> names = NamesIn(base);
    const bool addList = !(attributes & platform::FA_DIRECTORY);
    const bool hiddenWanted = attributes & platform::FA_HIDDEN;

    // An add list holds every directory it walks, ahead of what it holds, so
    // that it goes in as a directory entry with its mode and time (and an empty
    // one is not lost); removal lists, which take directories as they are, get
    // no such item.
    if (addList && !names.empty()) {
        const std::string path = base.size() > 1 ? base.substr(0, base.size() - 1) : base;
        auto found = platform::DosAttributesOf(path);
        auto slash = path.find_last_of('/');
        const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
        const bool hiddenRefused = found && (*found & platform::FA_HIDDEN) && !hiddenWanted;
        if (found && !hiddenRefused && TZipFile::MatchesMask(title, mask)) list.push_back({path, kFileObject});
        if (status) status("Building list ... (" + std::to_string(list.size()) + " files found)");
    }

    if (recurse) {
        for (const auto& [name, type] : names) {
            if (name == "." || name == ".." || !IsRealDirectory(base + name, type)) continue;
            // A hidden directory is left out with all it holds, as a search
            // without the hidden attribute does not find it.
            if (addList && name[0] == '.' && !hiddenWanted) {
                if (rule.hiddenLeftOut) rule.hiddenLeftOut(base + name);
                continue;
            }
            BuildFileList(list, base + name, mask, recurse, attributes, status, rule);
        }
    }

    for (const auto& [name, type] : names) {
        if (!TZipFile::MatchesMask(name, mask)) continue;
        const std::string path = base + name;
        const bool link = IsLink(path, type);
        // A link that goes in as a link is a file of its own; one that does not
        // is what it leads to.
        struct stat target {};
        const bool leadsNowhere = link && !rule.storeLinks && ::stat(path.c_str(), &target) != 0;
        platform::OpenedFileFacts facts;
        const bool looked = !(link && rule.storeLinks) && !leadsNowhere && platform::LookUpDescribed(path, facts);
        const auto found = link && rule.storeLinks ? std::optional(LinkAttributes(name))
                           : leadsNowhere          ? std::nullopt
                           : looked                ? std::optional(facts.attributes)
                                                   : platform::DosAttributesOf(path);
        // A directory search finds hidden, system and directory entries only
        // when the search attribute asks for them.
        const bool searched = found && !((*found & kSpecialBits) & ~std::uint16_t{attributes});
        const bool listed = searched && (*found & attributes);
        const bool hiddenRefused = name[0] == '.' && !hiddenWanted;
        if (link && !rule.storeLinks && rule.linkMet && !hiddenRefused) {
            if (leadsNowhere) rule.linkMet(path, LinkMet::ToNothing);
            else if (*found & platform::FA_DIRECTORY) rule.linkMet(path, LinkMet::ToFolder);
            else if (listed) rule.linkMet(path, LinkMet::Followed);
        }
        if (!searched && addList && hiddenRefused && found && !(*found & platform::FA_DIRECTORY) && rule.hiddenLeftOut)
            rule.hiddenLeftOut(path);
        if (!searched) continue;
        if (listed) list.push_back({path, kFileObject, 0, looked ? facts.size : -1});
        if (status) status("Building list ... (" + std::to_string(list.size()) + " files found)");
        platform::YieldMessages();
    }
}

const char* LinkMetText(LinkMet what) {
    switch (what) {
        case LinkMet::Followed: return "a link, its file added";
        case LinkMet::ToFolder: return "a link to a folder, not added";
        case LinkMet::ToNothing: break;
    }
    return "a link to nothing, not added";
}

bool HoldsNothing(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return false;
    bool nothing = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            nothing = false;
            break;
        }
    }
    ::closedir(dir);
    return nothing;
}

std::vector<std::string> DeleteListedFiles(FileList& list, const std::function<void(const std::string&)>& onDirectoryError) {
    std::vector<std::string> kept;
    // The file items leave the list, which is closed up once they are done.
    std::vector<bool> done(list.size(), false);
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].Object != kFileObject) continue;
        done[i] = true;
        // An empty directory that went in stays, as the directories of moved files do;
        // a link is removed as a link, also one that points to a directory.
        struct stat st {};
        if (::lstat(list[i].Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        platform::SetDosAttributes(list[i].Path, platform::FA_ARCHIVE);
        if (!platform::DeleteFile(list[i].Path)) kept.push_back(list[i].Path);
    }
    MarkedErase(list, done).Apply();
    for (const auto& item : list) {
        if (!platform::RemoveDirectory(item.Path) && onDirectoryError) onDirectoryError(item.Path);
    }
    return kept;
}

std::string DrivePartOf(const std::string& path) {
    if (!path.empty() && path[0] == '/') return "/";
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return path.substr(0, 3);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return "";
}

std::size_t FolderNameAt(const std::string& folder) {
    const bool diskette = folder.size() >= 2 && folder[1] == ':';
    const char* separators = diskette ? "/\\" : "/";
    // A root has no name of its own: paths below it are stored whole.
    const std::size_t end = folder.find_last_not_of(separators);
    if (end == std::string::npos) return 0;
    const std::size_t cut = folder.find_last_of(separators, end);
    return cut == std::string::npos ? 0 : cut + 1;
}

VolumeLabelLookup SetVolumeLabelLookup(VolumeLabelLookup lookup) {
    std::lock_guard guard(labelLock);
    std::swap(LabelLookup(), lookup);
    return lookup;
}

std::optional<std::string> VolumeLabelOf(const std::string& drivePart) {
    std::lock_guard guard(labelLock);
    if (!LabelLookup()) return std::nullopt;
    return LabelLookup()(drivePart);
}

}  // namespace engine
