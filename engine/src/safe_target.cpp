// Confining extracted files and folders to their target directory.
#include "engine/safe_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "engine/entry_restore.h"
#include "engine/zip_entry.h"
#include "platform/diskette_provider.h"
#include "platform/fat12/diskette_path.h"
#include "platform/fat12/dos_name.h"
#include "platform/tempfile.h"

namespace engine {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// mkdir -p for the directory the caller chose; errors show when it is opened.
void CreateRootDirectories(const std::string& root) {
    std::string path;
    for (const auto& part : Split(root, '/')) {
        path += part;
        if (!part.empty() && part != "." && part != "..") ::mkdir(path.c_str(), 0777);
        path += '/';
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

TargetFolderCache* TargetFolderCache::current = nullptr;

TargetFolderCache::TargetFolderCache() : outer_(current) { current = this; }

TargetFolderCache::~TargetFolderCache() {
    Forget();
    current = outer_;
}

SharedFolder TargetFolderCache::Find(const std::string& key) const { return key == key_ ? folder_ : nullptr; }

void TargetFolderCache::Keep(const std::string& key, SharedFolder folder) {
    key_ = key;
    folder_ = std::move(folder);
}

bool TargetFolderCache::FirstEntry(const std::pair<std::uint64_t, std::uint64_t>& id) {
    return entered_.insert(id).second;
}

bool TargetFolderCache::FirstDisketteEntry(const std::string& folder) { return disketteFolders_.insert(folder).second; }

std::optional<std::string> TargetFolderCache::ClaimDisketteName(const std::string& path, std::string_view entryName) {
    const auto [at, claimed] = disketteNames_.emplace(path, entryName);
    if (claimed || at->second == entryName) return std::nullopt;
    return at->second;
}

void TargetFolderCache::Forget() {
    folder_.reset();
    key_.clear();
}

namespace {

// `path` split into its components below `root`: nothing when it does not lie
// below it or has an empty, "." or ".." component (or a NUL).
std::optional<std::vector<std::string>> PartsBelow(const std::string& root, std::string* base,
                                                   const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    *base = root;
    while (base->size() > 1 && base->back() == '/') base->pop_back();
    std::string rest;
    if (*base == "/") {
        if (path.size() < 2 || path[0] != '/') return std::nullopt;
        rest = path.substr(1);
    } else {
        if (path.compare(0, base->size(), *base) != 0 || path.size() <= base->size() + 1 || path[base->size()] != '/')
            return std::nullopt;
        rest = path.substr(base->size() + 1);
    }
    std::vector<std::string> parts = Split(rest, '/');
    for (const auto& part : parts)
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    return parts;
}

// What killed runs left in a folder files are extracted into (their new
// files, ".tarvo-<pid>-<serial>.part") goes the first time an extraction
// enters it.
void RemoveLeftovers(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return;
    const std::pair<std::uint64_t, std::uint64_t> id{st.st_dev, st.st_ino};
    if (TargetFolderCache::current && !TargetFolderCache::current->FirstEntry(id)) return;
    platform::RemoveStaleTempFilesAt(folder);
}

// The directory of the first `depth` components of `parts` below `base`, each
// entered without following a symlink and created first when `create` is set.
// Nothing, with errno, when a component is missing, a symlink or no directory.
SharedFolder OpenDirectoryBelow(const std::string& base, const std::vector<std::string>& parts, std::size_t depth,
                                bool create) {
    // Entries of one folder follow each other: the folder entered for the last
    // one serves again while an extraction keeps it (see TargetFolderCache).
    std::string key;
    if (create && TargetFolderCache::current) {
        key = base;
        for (std::size_t i = 0; i < depth; ++i) (key += '/') += parts[i];
        if (SharedFolder folder = TargetFolderCache::current->Find(key)) return folder;
    }
    if (create) CreateRootDirectories(base);
    Descriptor dir(::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return nullptr;
    bool made = false;  // the folder was made just now
    for (std::size_t i = 0; i < depth; ++i) {
        made = create && ::mkdirat(dir.Get(), parts[i].c_str(), 0777) == 0;
        if (create && !made && errno != EEXIST) return nullptr;
        int next = ::openat(dir.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return nullptr;
        dir.Reset(next);
    }
    if (create && !made) RemoveLeftovers(dir.Get());
    auto folder = std::make_shared<const OpenFolder>(dir.Release());
    if (!key.empty()) TargetFolderCache::current->Keep(key, folder);
    return folder;
}

// Whether a name is already what RelativeArchivePath makes of it, as nearly
// every name is: "\\"-separated parts, none empty, "." or "..", no drive.
bool IsPlainRelativePath(std::string_view name) {
    if (name.empty()) return true;
    if (name.find('/') != std::string_view::npos) return false;
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return false;
    for (std::size_t start = 0; start < name.size();) {
        std::size_t end = name.find('\\', start);
        if (end == std::string_view::npos) end = name.size();
        const std::size_t length = end - start;
        // Only the part after a final "\\" (a directory's name) may be empty.
        if (length == 0) return false;
        if (name[start] == '.' && (length == 1 || (length == 2 && name[start + 1] == '.'))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string RelativeArchivePath(std::string_view displayName) {
    if (IsPlainRelativePath(displayName)) return std::string(displayName);
    std::string name(displayName);
    // Names made on other systems may still carry "/" or a drive.
    for (char& c : name)
        if (c == '/') c = '\\';
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') name.erase(0, 2);
    std::string out;
    out.reserve(name.size());
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == "..") continue;
        if (!out.empty()) out += '\\';
        out += part;
    }
    // A name that ended in "\" still names a directory.
    if (!displayName.empty() && (displayName.back() == '\\' || displayName.back() == '/') && !out.empty())
        out += '\\';
    return out;
}

std::string RelativeArchiveTitle(std::string_view displayName) {
    if (IsPlainRelativePath(displayName)) return TitleOf(displayName);
    return TitleOf(RelativeArchivePath(displayName));
}

bool HasRelativeTitle(std::string_view displayName) {
    if (IsPlainRelativePath(displayName)) return !displayName.empty() && displayName.back() != '\\';
    return !RelativeArchiveTitle(displayName).empty();
}

bool IsSafeTitle(const std::string& title) {
    if (title.empty() || title == "." || title == "..") return false;
    return title.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool HasOverlongComponent(const std::string& path) {
    std::size_t run = 0;
    for (char c : path) {
        run = c == '/' || c == '\\' ? 0 : run + 1;
        if (run > kMaxHostNameBytes) return true;
    }
    return false;
}

bool IsDisketteTarget(const std::string& path) { return platform::OnDisketteDrive(path); }

std::optional<std::string> DisketteTargetPath(const std::string& path) {
    if (!platform::fat12::hasDriveLetter(path)) return std::nullopt;
    std::string out(1, static_cast<char>(path[0] >= 'a' ? path[0] - ('a' - 'A') : path[0]));
    out += ":\\";
    bool first = true;
    for (const std::string& part : Split(std::string(path.substr(2)), '/')) {
        for (const std::string& piece : Split(part, '\\')) {
            if (piece.empty()) continue;
            const auto name = platform::fat12::shortDirName(piece);
            if (!name) return std::nullopt;
            if (!first) out += '\\';
            out += platform::fat12::displayName(*name);
            first = false;
        }
    }
    return out;
}

std::optional<std::string> TargetPathIn(const std::string& dir, const std::string& title) {
    std::string path = dir;
    if (!title.empty()) {
        if (path.empty() || path.back() != '/') path += '/';
        path += title;
    }
    if (!IsDisketteTarget(path)) return path;
    return DisketteTargetPath(path);
}

TargetFacts LookAtTarget(const std::string& path, const std::string& archivePath,
                         const std::optional<platform::HostFileId>& archive) {
    if (IsDisketteTarget(path)) {
        if (!platform::FileExists(path)) return {};
        // A diskette has no links: one name, one file.
        auto a = platform::fat12::parseDiskettePath(path);
        auto b = platform::fat12::parseDiskettePath(archivePath);
        return {true, a && b && a->drive == b->drive && a->path == b->path};
    }
    struct stat st {};
    // The folder the file would go to, when it is still open from the last
    // file, answers for its own name: one step instead of the whole path.
    const std::size_t slash = path.rfind('/');
    const SharedFolder folder = TargetFolderCache::current && slash != std::string::npos && slash > 0
                                    ? TargetFolderCache::current->Find(path.substr(0, slash))
                                    : nullptr;
    const int found = folder ? ::fstatat(folder->Descriptor(), path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW)
                             : ::lstat(path.c_str(), &st);
    if (found != 0) return {};
    return {true, archive && S_ISREG(st.st_mode) &&
                      *archive == platform::HostFileId{static_cast<std::uint64_t>(st.st_dev),
                                                       static_cast<std::uint64_t>(st.st_ino)}};
}

void MakeDisketteFolders(const std::string& path, bool whole) {
    std::string prefix = path.substr(0, 2);
    std::vector<std::string> parts;
    std::string part;
    for (char c : path.substr(2)) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (!whole && !parts.empty()) parts.pop_back();
    for (const auto& folder : parts) {
        prefix += "\\" + folder;
        platform::MakeDirectory(prefix);
    }
}

std::optional<FolderPlace> EnterFolderOf(const std::string& root, const std::string& path) {
    std::string base;
    auto parts = PartsBelow(root, &base, path);
    if (!parts) {
        errno = EINVAL;
        return std::nullopt;
    }
    SharedFolder folder = OpenDirectoryBelow(base, *parts, parts->size() - 1, true);
    if (!folder) return std::nullopt;
    return FolderPlace{std::move(folder), parts->back()};
}

bool StaysBelowTarget(const std::string& root, const std::string& dir) {
    if (IsDisketteTarget(root) || IsDisketteTarget(dir)) {
        // In their 8.3 forms, which hold no "." or ".." part: the one below the other.
        const auto top = DisketteTargetPath(root), below = DisketteTargetPath(dir);
        if (!top || !below) return false;
        const std::string prefix = top->back() == '\\' ? *top : *top + '\\';
        return *below == *top || below->compare(0, prefix.size(), prefix) == 0;
    }
    const auto withoutTrailingSlashes = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    const std::string folder = withoutTrailingSlashes(dir);
    if (folder == withoutTrailingSlashes(root)) return true;
    std::string base;
    return PartsBelow(root, &base, folder).has_value();
}

bool MakeTargetDirectory(const std::string& root, const std::string& path) {
    if (IsDisketteTarget(path)) {
        // A diskette has no links to watch for; its folders are made in turn.
        MakeDisketteFolders(path, true);
        if (platform::FileExists(path)) return true;
        errno = ENOENT;
        return false;
    }
    std::string base;
    auto parts = PartsBelow(root, &base, path);
    if (!parts) {
        errno = EINVAL;
        return false;
    }
    return OpenDirectoryBelow(base, *parts, parts->size(), true) != nullptr;
}

bool StampTargetDirectory(const std::string& root, const std::string& path, const TZipEntry& entry) {
    std::string base;
    auto parts = PartsBelow(root, &base, path);
    if (!parts) return false;
    const SharedFolder folder = OpenDirectoryBelow(base, *parts, parts->size(), false);
    if (!folder) return false;
    RestoreEntryStamp(folder->Descriptor(), entry, true);
    return true;
}

}  // namespace engine
