// Confining extracted files and folders to their target directory.
#include "engine/safe_target.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/entry_restore.h"
#include "engine/zip_entry.h"
#include "platform/fat12/diskette_path.h"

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
    for (std::size_t i = 0; i < depth; ++i) {
        if (create && ::mkdirat(dir.Get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return nullptr;
        int next = ::openat(dir.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return nullptr;
        dir.Reset(next);
    }
    auto folder = std::make_shared<const OpenFolder>(dir.Release());
    if (!key.empty()) TargetFolderCache::current->Keep(key, folder);
    return folder;
}

// What may be at the final name of a new file: nothing, a regular file (not
// the archive) or a symlink, which the new file replaces. errno otherwise.
bool NameMayBeReplaced(int dir, const std::string& name, const std::optional<platform::HostFileId>& avoid,
                       bool* isArchive) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EEXIST;  // a FIFO or a device is never written to nor replaced
        return false;
    }
    if (avoid && *avoid == platform::HostFileId{static_cast<std::uint64_t>(st.st_dev),
                                                static_cast<std::uint64_t>(st.st_ino)}) {
        *isArchive = true;
        errno = EBUSY;
        return false;
    }
    return true;
}

// Every missing folder of a diskette path in turn: all but the last part of
// `path`, or all of them with `whole`. Failures show when the file is made.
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

// A name nobody else can have chosen, for the new file beside the final one:
// random once per process, then counted on (the create is exclusive anyway).
std::string NewFileName() {
    static std::uint64_t next = [] {
        std::uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
            bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
        return bits;
    }();
    char name[40];
    std::snprintf(name, sizeof name, ".tarvo-%016llx.part", static_cast<unsigned long long>(next++));
    return name;
}

// Files without a name can be linked in only through /proc.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Whether a name is already what RelativeArchivePath makes of it, as nearly
// every name is: "\\"-separated parts, none empty, "." or "..", no drive.
bool IsPlainRelativePath(const std::string& name) {
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\') {
            if (name[i] == '/') return false;
            continue;
        }
        const std::size_t length = i - start;
        if (length == 0) {
            // Only the part after a final "\\" (a directory's name) may be empty.
            if (i < name.size() || i == 0) return name.empty();
            break;
        }
        if (name[start] == '.' && (length == 1 || (length == 2 && name[start + 1] == '.'))) return false;
        start = i + 1;
    }
    return true;
}

}  // namespace

std::string RelativeArchivePath(const std::string& displayName) {
    if (IsPlainRelativePath(displayName)) return displayName;
    std::string name = displayName;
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

std::string RelativeArchiveTitle(const std::string& displayName) {
    if (IsPlainRelativePath(displayName)) return TitleOf(displayName);
    return TitleOf(RelativeArchivePath(displayName));
}

bool IsSafeTitle(const std::string& title) {
    if (title.empty() || title == "." || title == "..") return false;
    return title.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsDriveLetterPath(const std::string& path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

TargetFacts LookAtTarget(const std::string& path, const std::string& archivePath,
                         const std::optional<platform::HostFileId>& archive) {
    if (IsDriveLetterPath(path)) {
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

// The output of a gathered file: its data collects in the OutputFile until
// Commit. More than the limit, or anything but appending, sends it on into a
// new file beside the final name, through which everything then goes.
class GatheringBackend final : public platform::FileBackend {
public:
    explicit GatheringBackend(OutputFile& owner) : owner_(owner) {}

    long Write(const void* buffer, long count) override {
        std::vector<char>& data = owner_.gathered_;
        if (!spilled_ && count >= 0 && data.size() + static_cast<std::size_t>(count) <= OutputFile::kGatheredLimit) {
            const auto* bytes = static_cast<const char*>(buffer);
            data.insert(data.end(), bytes, bytes + count);
            return count;
        }
        return Through() ? spilled_->Write(buffer, count) : -1;
    }
    long Seek(long offset, int origin) override {
        if (!spilled_ && offset == 0 && (origin == FILE_CURRENT || origin == FILE_END))
            return static_cast<long>(owner_.gathered_.size());
        return Through() ? spilled_->Seek(offset, origin) : -1;
    }
    long Size() override { return spilled_ ? spilled_->Size() : static_cast<long>(owner_.gathered_.size()); }
    long Read(void* buffer, long count) override { return Through() ? spilled_->Read(buffer, count) : -1; }
    bool Sync() override { return Through() && spilled_->Sync(); }
    bool Truncate(long length) override { return Through() && spilled_->Truncate(length); }
    int HostDescriptor() override { return spilled_ ? spilled_->HostDescriptor() : -1; }
    bool Close() override { return !spilled_ || spilled_->Close(); }

private:
    // The new file, once the gathered data is in it; false with errno.
    bool Through() {
        if (!spilled_) spilled_ = owner_.Spill();
        return spilled_ != nullptr;
    }

    OutputFile& owner_;
    std::unique_ptr<platform::FileBackend> spilled_;
};

bool OutputFile::Create(const std::string& root, const std::string& path,
                        const std::optional<platform::HostFileId>& avoid, std::optional<std::uint64_t> newFileSize) {
    Discard();
    error_ = 0;
    hitArchive_ = false;
    notCreated_ = false;
    path_ = path;
    avoid_ = avoid;
    if (IsDriveLetterPath(path)) {
        onDiskette_ = true;
        MakeDisketteFolders(path, false);
        handle_ = _lcreat(path, 0);
        if (handle_ != HFILE_ERROR) return true;
        path_.clear();  // what is there stays
        return Fail(EACCES);
    }
    onDiskette_ = false;
    std::string base;
    auto parts = PartsBelow(root, &base, path);
    if (!parts) return Fail(EINVAL);
    directory_ = OpenDirectoryBelow(base, *parts, parts->size() - 1, true);
    if (!directory_) return Fail(errno);
    finalName_ = parts->back();
    if (newFileSize && *newFileSize <= kGatheredLimit) {
        gathering_ = true;
        gathered_.reserve(static_cast<std::size_t>(*newFileSize));
        handle_ = platform::RegisterHandle(std::make_unique<GatheringBackend>(*this));
        return handle_ != HFILE_ERROR || Fail(EMFILE);
    }
    if (!OpenNewFile()) return Fail(errno);
    // The handle writes through our descriptor and leaves it open: the stamp
    // and the name still need it.
    handle_ = platform::RegisterHandle(platform::LendHostDescriptor(file_));
    return handle_ != HFILE_ERROR || Fail(EMFILE);
}

bool OutputFile::OpenNewFile() {
    const int folder = directory_->Descriptor();
    if (!NameMayBeReplaced(folder, finalName_, avoid_, &hitArchive_)) return false;
    // A file without a name until it is complete leaves nothing behind when the
    // program is killed; where the file system has no such files, a new name.
    if (CanLinkUnnamedFiles()) file_ = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    for (int attempt = 0; attempt < 16 && file_ < 0; ++attempt) {
        newName_ = NewFileName();
        file_ = ::openat(folder, newName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file_ < 0 && errno != EEXIST) break;
    }
    if (file_ >= 0) return true;
    const int error = errno;
    newName_.clear();
    errno = error;
    return false;
}

std::unique_ptr<platform::FileBackend> OutputFile::Spill() {
    if (!OpenNewFile()) return nullptr;
    gathering_ = false;
    auto file = platform::LendHostDescriptor(file_);
    if (!PutGathered(*file)) return nullptr;
    return file;
}

bool OutputFile::PutGathered(platform::FileBackend& file) {
    const long size = static_cast<long>(gathered_.size());
    errno = 0;
    if (file.Write(gathered_.data(), size) != size) {
        if (errno == 0) errno = EIO;
        return false;
    }
    gathered_ = {};
    return true;
}

bool OutputFile::Commit(const TZipEntry* stamp) {
    if (handle_ == HFILE_ERROR) return Fail(EBADF);
    errno = 0;
    const bool closed = _lclose(handle_) == 0;
    handle_ = HFILE_ERROR;
    if (!closed) return Fail(errno ? errno : EIO);
    if (onDiskette_) {
        if (stamp) RestoreDisketteStamp(path_, *stamp);
        path_.clear();
        return true;
    }
    if (gathering_) return MakeGathered(stamp);
    return PlaceNewFile(stamp);
}

bool OutputFile::PlaceNewFile(const TZipEntry* stamp) {
    if (stamp) RestoreEntryStamp(file_, *stamp, false);
    if (newName_.empty()) {
        // Where nothing has the name, the complete file takes it in one step;
        // otherwise under a name of its own first, then renamed over.
        if (LinkTheFile(finalName_)) return Done();
        if (errno != EEXIST || !NameTheFile()) return Fail(errno);
    }
    // Whatever came to the final name meanwhile is checked again.
    const int folder = directory_->Descriptor();
    if (!NameMayBeReplaced(folder, finalName_, avoid_, &hitArchive_) ||
        ::renameat(folder, newName_.c_str(), folder, finalName_.c_str()) != 0)
        return Fail(errno);
    newName_.clear();
    return Done();
}

bool OutputFile::MakeGathered(const TZipEntry* stamp) {
    gathering_ = false;
    const int folder = directory_->Descriptor();
    // Exclusive and without following a link: only a name nobody has is taken.
    file_ = ::openat(folder, finalName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const bool ownName = file_ >= 0;
    if (!ownName) {
        // Something came to the name since the caller looked: the way of every other file.
        notCreated_ = true;
        if (errno != EEXIST || !OpenNewFile()) return Fail(errno);
        notCreated_ = false;
    }
    if (!PutGathered(*platform::LendHostDescriptor(file_))) {
        const int error = errno;
        if (ownName) RemoveOwnName();
        return Fail(error);
    }
    if (!ownName) return PlaceNewFile(stamp);
    if (stamp) RestoreEntryStamp(file_, *stamp, false);
    return Done();
}

void OutputFile::RemoveOwnName() {
    // Only while the name still holds the file made here.
    struct stat mine {}, there {};
    const int folder = directory_->Descriptor();
    if (::fstat(file_, &mine) == 0 && ::fstatat(folder, finalName_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        ::unlinkat(folder, finalName_.c_str(), 0);
}

bool OutputFile::Done() {
    path_.clear();
    CloseDescriptors();
    return true;
}

void OutputFile::Discard() {
    if (handle_ != HFILE_ERROR) _lclose(handle_);
    handle_ = HFILE_ERROR;
    gathering_ = false;
    gathered_ = {};
    if (onDiskette_ && !path_.empty()) platform::DeleteFile(path_);
    if (!onDiskette_ && directory_ && !newName_.empty()) ::unlinkat(directory_->Descriptor(), newName_.c_str(), 0);
    newName_.clear();
    path_.clear();
    CloseDescriptors();
}

bool OutputFile::LinkTheFile(const std::string& name) {
    // A link never takes the place of an existing name, a symlink's included.
    const std::string self = "/proc/self/fd/" + std::to_string(file_);
    return ::linkat(AT_FDCWD, self.c_str(), directory_->Descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool OutputFile::NameTheFile() {
    for (int attempt = 0; attempt < 16; ++attempt) {
        newName_ = NewFileName();
        if (LinkTheFile(newName_)) return true;
        if (errno != EEXIST) break;
    }
    newName_.clear();
    return false;
}

bool OutputFile::Fail(int error) {
    const int kept = error ? error : EIO;
    const bool archive = hitArchive_, notCreated = notCreated_;
    Discard();
    error_ = kept;
    hitArchive_ = archive;
    notCreated_ = notCreated;
    return false;
}

void OutputFile::CloseDescriptors() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    directory_.reset();
}

bool MakeTargetDirectory(const std::string& root, const std::string& path) {
    if (IsDriveLetterPath(path)) {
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

bool MakeTargetLink(const std::string& root, const std::string& path, const std::string& target,
                    const TZipEntry& stamp, const std::optional<platform::HostFileId>& avoid, bool* hitArchive) {
    if (target.empty() || target.size() > kMaxLinkTarget || target.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    std::string base;
    auto parts = PartsBelow(root, &base, path);
    if (!parts) {
        errno = EINVAL;
        return false;
    }
    const SharedFolder folder = OpenDirectoryBelow(base, *parts, parts->size() - 1, true);
    if (!folder) return false;
    const int dir = folder->Descriptor();
    const std::string& name = parts->back();
    if (!NameMayBeReplaced(dir, name, avoid, hitArchive)) return false;
    std::string newName;
    for (int attempt = 0; attempt < 16 && newName.empty(); ++attempt) {
        const std::string candidate = NewFileName();
        if (::symlinkat(target.c_str(), dir, candidate.c_str()) == 0) newName = candidate;
        else if (errno != EEXIST) return false;
    }
    if (newName.empty()) return false;
    RestoreLinkStamp(dir, newName, stamp);
    // Whatever came to the final name meanwhile is checked again.
    if (!NameMayBeReplaced(dir, name, avoid, hitArchive) || ::renameat(dir, newName.c_str(), dir, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(dir, newName.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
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
