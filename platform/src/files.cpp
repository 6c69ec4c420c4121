#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/attributes.h"
#include "platform/file_faults.h"
#include "platform/read_ahead.h"
#include "platform/write_buffer.h"

namespace platform {
namespace {

// Piece of an in-kernel copy: each is one change of the file.
constexpr long kCopyChunk = 8L << 20;

// A host file descriptor. It is the descriptor's only user, so it keeps the
// file position itself and answers "where am I" without asking the kernel.
class HostFile final : public FileBackend {
public:
    // `position` is the descriptor's offset when known (0 after open), else -1;
    // `endAtOpen` the size of a regular file when it was opened, else -1.
    explicit HostFile(int fd, long position = -1, long endAtOpen = -1, bool owned = true)
        : fd_(fd), position_(position), endAtOpen_(endAtOpen), owned_(owned) {}
    ~HostFile() override { Close(); }

    long Read(void* buffer, long count) override {
        long total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < count) {
            ssize_t got = ::read(fd_, out + total, static_cast<size_t>(count - total));
            if (got < 0) {
                if (errno == EINTR) continue;
                if (total == 0) return -1;
                break;
            }
            if (got == 0) break;
            total += got;
            // A short read that reached the end the file had is its end; asking
            // once more would only return nothing.
            if (total < count && ReachedEndAtOpen(total)) break;
        }
        Advance(total);
        return total;
    }
    long Write(const void* buffer, long count) override {
        long total = 0;
        auto* in = static_cast<const char*>(buffer);
        if (count > 0) faults::BeforeChange();
        while (total < count) {
            ssize_t put = ::write(fd_, in + total, static_cast<size_t>(count - total));
            if (put < 0) {
                if (errno == EINTR) continue;
                if (total == 0) return -1;
                break;
            }
            if (put == 0) break;
            total += put;
        }
        Advance(total);
        return total;
    }
    long Seek(long offset, int origin) override {
        if (origin == FILE_CURRENT && offset == 0 && position_ >= 0) return position_;
        int whence = origin == FILE_CURRENT ? SEEK_CUR : origin == FILE_END ? SEEK_END : SEEK_SET;
        off_t pos = ::lseek(fd_, offset, whence);
        // A failed seek leaves the offset where it was.
        if (pos >= 0) position_ = static_cast<long>(pos);
        return pos < 0 ? -1 : static_cast<long>(pos);
    }
    long Size() override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    bool Sync() override { return ::fsync(fd_) == 0; }
    bool Truncate(long length) override {
        faults::BeforeChange();
        return ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
    }
    int HostDescriptor() override { return fd_; }
    void StartWriteBack(long offset, long length) override {
        ::sync_file_range(fd_, offset, length, SYNC_FILE_RANGE_WRITE);
    }
    long CopyFrom(FileBackend& source, long count) override {
        const int from = source.HostDescriptor();
        const long start = source.Seek(0, FILE_CURRENT);
        const long at = Seek(0, FILE_CURRENT);
        if (from < 0 || start < 0 || at < 0 || count <= 0) return -1;
        loff_t in = start, out = at;
        faults::BeforeChange();
        const ssize_t moved = ::copy_file_range(from, &in, fd_, &out, static_cast<size_t>(count), 0);
        if (moved <= 0) return -1;
        // The offsets of both descriptors stay where they were: move them on.
        source.Seek(start + static_cast<long>(moved), FILE_BEGIN);
        Seek(at + static_cast<long>(moved), FILE_BEGIN);
        return static_cast<long>(moved);
    }
    bool Close() override {
        if (fd_ < 0) return true;
        int fd = fd_;
        fd_ = -1;
        return !owned_ || ::close(fd) == 0;
    }

private:
    bool ReachedEndAtOpen(long moved) const { return endAtOpen_ >= 0 && position_ >= 0 && position_ + moved >= endAtOpen_; }
    void Advance(long moved) {
        if (position_ >= 0) position_ += moved;
    }

    int fd_;
    long position_;
    const long endAtOpen_;
    const bool owned_;
};

struct Registry {
    std::mutex lock;
    std::map<HFILE, std::unique_ptr<FileBackend>> open;
    // Counts the changes of `open` (made under the lock): a thread's last
    // lookup stands while it stays the same.
    std::atomic<std::uint64_t> changes{0};
    std::vector<std::shared_ptr<FileProvider>> providers;
    HFILE next = 5;  // small numbers stay free for "no file" conventions
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::shared_ptr<FileProvider> ProviderFor(const std::string& path) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (auto& p : r.providers)
        if (p->Claims(path)) return p;
    return nullptr;
}

// Every read, write and seek looks its handle up: the same one as the last
// time, with no handle opened, closed or rewrapped since, needs no lock.
FileBackend* Find(HFILE file) {
    struct Looked {
        HFILE file = HFILE_ERROR;
        std::uint64_t changes = 0;
        FileBackend* backend = nullptr;
    };
    thread_local Looked last;
    auto& r = TheRegistry();
    if (last.file == file && last.backend && last.changes == r.changes.load(std::memory_order_acquire))
        return last.backend;
    std::lock_guard guard(r.lock);
    auto it = r.open.find(file);
    FileBackend* backend = it == r.open.end() ? nullptr : it->second.get();
    last = {file, r.changes.load(std::memory_order_relaxed), backend};
    return backend;
}

std::unique_ptr<FileBackend> OpenHost(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<HostFile>(fd, 0);
}

}  // namespace

std::unique_ptr<FileBackend> WrapHostDescriptor(int fd) {
    if (fd < 0) return nullptr;
    return std::make_unique<HostFile>(fd);
}

std::unique_ptr<FileBackend> LendHostDescriptor(int fd) {
    if (fd < 0) return nullptr;
    return std::make_unique<HostFile>(fd, -1, -1, false);
}

namespace {

void FactsFromStat(const std::string& path, const struct stat& st, OpenedFileFacts& facts) {
    facts.attributes = DosAttributesFromMode(st.st_mode, path);
    facts.mode = static_cast<std::uint32_t>(st.st_mode);
    facts.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    facts.modified = st.st_mtime;
    facts.accessed = st.st_atime;
}

}  // namespace

bool LookUpDescribed(const std::string& path, OpenedFileFacts& facts) {
    if (ProviderFor(path)) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    FactsFromStat(path, st, facts);
    return true;
}

HFILE OpenDescribed(const std::string& path, OpenedFileFacts& facts) {
    if (ProviderFor(path)) return HFILE_ERROR;
    // Without O_NONBLOCK a FIFO would wait here for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HFILE_ERROR;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return HFILE_ERROR;
    }
    FactsFromStat(path, st, facts);
    const long endAtOpen = S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
    return RegisterHandle(std::make_unique<HostFile>(fd, 0, endAtOpen));
}

bool BufferWrites(HFILE file, std::size_t capacity, bool writeBehind) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.open.find(file);
    if (it == r.open.end()) return false;
    it->second = MakeWriteBuffer(std::move(it->second), capacity, writeBehind);
    r.changes.fetch_add(1, std::memory_order_release);
    return true;
}

bool BufferReads(HFILE file, std::size_t capacity) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.open.find(file);
    if (it == r.open.end()) return false;
    it->second = MakeReadAhead(std::move(it->second), capacity);
    r.changes.fetch_add(1, std::memory_order_release);
    return true;
}

void RegisterFileProvider(std::shared_ptr<FileProvider> provider) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.providers.push_back(std::move(provider));
}

void UnregisterFileProvider(const std::shared_ptr<FileProvider>& provider) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    std::erase(r.providers, provider);
}

HFILE RegisterHandle(std::unique_ptr<FileBackend> backend) {
    if (!backend) return HFILE_ERROR;
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Handles travel in 32-bit fields; reuse numbers rather than run out.
    while (r.open.count(r.next) || r.next <= 0) r.next = r.next >= INT32_MAX - 1 ? 5 : r.next + 1;
    HFILE handle = r.next++;
    r.open.emplace(handle, std::move(backend));
    r.changes.fetch_add(1, std::memory_order_release);
    return handle;
}

std::size_t OpenHandleCount() {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.open.size();
}

HFILE CreateNewFile(const std::string& path) {
    faults::BeforeChange();
    std::unique_ptr<FileBackend> backend;
    if (auto p = ProviderFor(path)) backend = p->Exists(path) ? nullptr : p->Create(path);
    else backend = OpenHost(path, O_RDWR | O_CREAT | O_EXCL);
    return backend ? RegisterHandle(std::move(backend)) : HFILE_ERROR;
}

bool DeleteFile(const std::string& path) {
    faults::BeforeChange();
    if (auto p = ProviderFor(path)) return p->Delete(path);
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    auto p = ProviderFor(from);
    if (p != ProviderFor(to)) return false;  // no moves between media
    faults::BeforeChange();
    if (p) return p->Rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    if (auto p = ProviderFor(path)) return p->Exists(path);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<HostFileId> HostIdentityOf(HFILE file) {
    const int fd = HostDescriptorOf(file);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return HostFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool MakeDirectory(const std::string& path) {
    if (auto p = ProviderFor(path)) return p->MakeDirectory(path);
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path) {
    if (auto p = ProviderFor(path)) return p->RemoveDirectory(path);
    return ::rmdir(path.c_str()) == 0;
}

long FileLength(HFILE file) {
    FileBackend* f = Find(file);
    return f ? f->Size() : -1;
}

bool FlushFile(HFILE file) {
    FileBackend* f = Find(file);
    return f && f->Sync();
}

long CopyBetween(HFILE from, HFILE to, long count) {
    FileBackend* source = Find(from);
    FileBackend* target = Find(to);
    // Faults a test arms act on the ordinary reads and writes.
    if (!source || !target || count <= 0 || faults::DataFaultsArmed()) return -1;
    long total = 0;
    while (total < count) {
        const long moved = target->CopyFrom(*source, std::min(count - total, kCopyChunk));
        if (moved <= 0) break;
        total += moved;
    }
    return total > 0 ? total : -1;
}

bool TruncateHandle(HFILE file, long length) {
    FileBackend* f = Find(file);
    return f && length >= 0 && f->Truncate(length);
}

int HostDescriptorOf(HFILE file) {
    FileBackend* f = Find(file);
    return f ? f->HostDescriptor() : -1;
}

bool IsHostPath(const std::string& path) { return ProviderFor(path) == nullptr; }

namespace {

std::optional<std::uint64_t> ActualFreeBytes(const std::string& path) {
    if (auto p = ProviderFor(path)) return p->FreeSpace(path);
    // Ask for the nearest existing directory on the way up.
    std::string probe = path.empty() ? "." : path;
    for (;;) {
        struct statvfs vfs {};
        if (::statvfs(probe.c_str(), &vfs) == 0)
            return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        auto slash = probe.find_last_of('/');
        if (slash == std::string::npos) probe = ".";
        else if (slash == 0) probe = "/";
        else probe.resize(slash);
        if (probe == "/" || probe == ".") {
            if (::statvfs(probe.c_str(), &vfs) != 0) return std::nullopt;
            return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        }
    }
}

}  // namespace

std::optional<std::uint64_t> DiskFreeBytes(const std::string& path) {
    auto free = ActualFreeBytes(path);
    if (free) *free = faults::ReportedFreeSpace(*free);
    return free;
}

}  // namespace platform

using platform::Find;

HFILE _lcreat(const std::string& path, int attribute) {
    platform::faults::BeforeChange();
    std::unique_ptr<platform::FileBackend> backend;
    if (auto p = platform::ProviderFor(path)) backend = p->Create(path);
    else backend = platform::OpenHost(path, O_RDWR | O_CREAT | O_TRUNC);
    if (!backend) return HFILE_ERROR;
    if ((attribute & 1) && !platform::ProviderFor(path)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    return platform::RegisterHandle(std::move(backend));
}

HFILE _lopen(const std::string& path, int mode) {
    int access = mode & 3;
    std::unique_ptr<platform::FileBackend> backend;
    if (auto p = platform::ProviderFor(path)) backend = p->Open(path, access);
    else
        backend = platform::OpenHost(path, access == OF_WRITE       ? O_WRONLY
                                           : access == OF_READWRITE ? O_RDWR
                                                                    : O_RDONLY);
    if (!backend) return HFILE_ERROR;
    return platform::RegisterHandle(std::move(backend));
}

long _hread(HFILE file, void* buffer, long count) {
    platform::FileBackend* f = Find(file);
    if (!f || count < 0 || (count > 0 && !buffer)) return -1;
    if (platform::faults::ReadFails(file)) {
        errno = EIO;  // what a damaged medium gives
        return -1;
    }
    return f->Read(buffer, count);
}

long _hwrite(HFILE file, const void* buffer, long count) {
    platform::FileBackend* f = Find(file);
    if (!f || count < 0 || (count > 0 && !buffer)) return -1;
    long allowed = platform::faults::AllowedWrite(count);
    // An injected short write looks like a full medium to whoever asks why.
    if (allowed == 0 && count > 0) {
        errno = ENOSPC;
        return 0;
    }
    long written = f->Write(buffer, allowed);
    if (allowed < count) errno = ENOSPC;
    return written;
}

long _llseek(HFILE file, long offset, int origin) {
    platform::FileBackend* f = Find(file);
    return f ? f->Seek(offset, origin) : -1;
}

HFILE _lclose(HFILE file) {
    std::unique_ptr<platform::FileBackend> backend;
    {
        auto& r = platform::TheRegistry();
        std::lock_guard guard(r.lock);
        auto it = r.open.find(file);
        if (it == r.open.end()) return HFILE_ERROR;
        backend = std::move(it->second);
        r.open.erase(it);
        r.changes.fetch_add(1, std::memory_order_release);
    }
    return backend->Close() ? 0 : HFILE_ERROR;
}
