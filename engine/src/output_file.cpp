// The life cycle of one extracted file: its data gathered in memory or written
// into a new file beside the final name, then stamped and put under that name
// (linked in, renamed over, or made there), or dropped. Where it may go is
// decided in safe_target.cpp.
#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/entry_restore.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/file_faults.h"
#include "platform/tempfile.h"

namespace engine {
namespace {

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

// A name nobody else can have chosen, for the new file beside the final one:
// random once per process, then counted on (the create is exclusive anyway).
std::string NewFileName() {
    static std::uint64_t next = [] {
        std::uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
            bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
        return bits;
    }();
    // The process id in the name lets a later run tell a killed run's file.
    return platform::NewPartName(next++);
}

// Files without a name can be linked in only through /proc.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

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
    if (IsDisketteTarget(path)) {
        onDiskette_ = true;
        return CreateOnDiskette();
    }
    onDiskette_ = false;
    auto place = EnterFolderOf(root, path);
    if (!place) return Fail(errno);
    directory_ = std::move(place->folder);
    finalName_ = std::move(place->name);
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

bool OutputFile::CreateOnDiskette() {
    MakeDisketteFolders(path_, false);
    const std::string folder = path_.substr(0, path_.find_last_of('\\'));
    if (!TargetFolderCache::current || TargetFolderCache::current->FirstDisketteEntry(folder))
        platform::RemoveStaleDisketteParts(folder);
    const auto there = platform::DisketteEntryOf(path_);
    if (there && (there->attributes & platform::FA_DIRECTORY)) {
        path_.clear();
        return Fail(EISDIR);
    }
    // A file nobody has the name of is made under it; one that stands there
    // stays until the new one is complete beside it.
    if (!there) {
        handle_ = _lcreat(path_, 0);
        if (handle_ != HFILE_ERROR) return true;
        path_.clear();
        return Fail(EACCES);
    }
    for (int attempt = 0; attempt < 16 && handle_ == HFILE_ERROR; ++attempt) {
        static std::uint64_t serial = 0;
        newName_ = folder + "\\" + platform::NewDiskettePartName(serial++);
        if (!platform::FileExists(newName_)) handle_ = _lcreat(newName_, 0);
    }
    if (handle_ != HFILE_ERROR) return true;
    newName_.clear();
    path_.clear();
    return Fail(EACCES);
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
        // The complete file takes the name of the one it replaces.
        if (!newName_.empty()) {
            if (!platform::RenameFile(newName_, path_)) return Fail(EACCES);
            newName_.clear();
        }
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
    if (!NameMayBeReplaced(folder, finalName_, avoid_, &hitArchive_)) return Fail(errno);
    platform::faults::BeforeChange();
    if (::renameat(folder, newName_.c_str(), folder, finalName_.c_str()) != 0) return Fail(errno);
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
    // On a diskette the file made: the new one beside the final name, or the
    // one under it when nothing stood there.
    if (onDiskette_ && !newName_.empty()) platform::DeleteFile(newName_);
    else if (onDiskette_ && !path_.empty()) platform::DeleteFile(path_);
    if (!onDiskette_ && directory_ && !newName_.empty()) ::unlinkat(directory_->Descriptor(), newName_.c_str(), 0);
    newName_.clear();
    path_.clear();
    CloseDescriptors();
}

bool OutputFile::LinkTheFile(const std::string& name) {
    // A link never takes the place of an existing name, a symlink's included.
    const std::string self = "/proc/self/fd/" + std::to_string(file_);
    platform::faults::BeforeChange();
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

bool MakeTargetLink(const std::string& root, const std::string& path, const std::string& target,
                    const TZipEntry& stamp, const std::optional<platform::HostFileId>& avoid, bool* hitArchive) {
    if (target.empty() || target.size() > kMaxLinkTarget || target.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const auto place = EnterFolderOf(root, path);
    if (!place) return false;
    const int dir = place->folder->Descriptor();
    const std::string& name = place->name;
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

}  // namespace engine
