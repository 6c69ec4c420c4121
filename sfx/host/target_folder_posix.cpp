#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

#include "sfx/interrupt.h"
#include "sfx/target_folder.h"

namespace sfx {
namespace {

constexpr std::uint8_t kUnixHost = 3;
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kDirectory = 0040000;
constexpr int kTemporaryTries = 100;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset(other.fd_);
            other.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

mode_t Umask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Permissions of a Unix-made regular file come back as unzip restores them,
// without setuid, setgid or sticky; anything else is an ordinary file that a
// read-only attribute keeps from writing.
mode_t ModeOf(const FileStamp& stamp) {
    const std::uint32_t unixMode = stamp.externalAttributes >> 16;
    const std::uint32_t type = unixMode & kTypeMask;
    mode_t mode = 0666;
    if (stamp.hostSystem == kUnixHost && unixMode != 0 && (type == 0 || type == kRegularFile))
        mode = static_cast<mode_t>(unixMode & 0777);
    else if (stamp.externalAttributes & 0x01)
        mode &= ~static_cast<mode_t>(0222);
    return mode & ~Umask();
}

bool TimeOf(const FileStamp& stamp, struct timespec& when) {
    if (stamp.unixTime) {
        when.tv_sec = static_cast<time_t>(*stamp.unixTime);
        when.tv_nsec = 0;
        return true;
    }
    struct tm local {};
    local.tm_year = 80 + (stamp.dosDate >> 9);
    local.tm_mon = ((stamp.dosDate >> 5) & 15) - 1;
    local.tm_mday = stamp.dosDate & 31;
    local.tm_hour = stamp.dosTime >> 11;
    local.tm_min = (stamp.dosTime >> 5) & 63;
    local.tm_sec = (stamp.dosTime & 31) * 2;
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return false;
    when.tv_sec = ::mktime(&local);
    when.tv_nsec = 0;
    return when.tv_sec != static_cast<time_t>(-1);
}

// The permissions a folder made for an entry gets: those of a Unix-made
// folder entry, else what a new folder has.
mode_t FolderModeOf(const FileStamp& stamp) {
    const std::uint32_t unixMode = stamp.externalAttributes >> 16;
    const std::uint32_t type = unixMode & kTypeMask;
    mode_t mode = 0777;
    if (stamp.hostSystem == kUnixHost && unixMode != 0 && (type == 0 || type == kDirectory))
        mode = static_cast<mode_t>(unixMode & 0777);
    return mode & ~Umask();
}

// Moves the finished `temporary` to `final` in `dir`: a link at the final name
// is replaced itself, never followed; without `replace` nothing there is.
bool RenameInto(int dir, const std::string& temporary, const std::string& final, bool replace) {
    if (replace) return ::renameat(dir, temporary.c_str(), dir, final.c_str()) == 0;
    if (::renameat2(dir, temporary.c_str(), dir, final.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (::linkat(dir, temporary.c_str(), dir, final.c_str(), 0) != 0) return false;
    ::unlinkat(dir, temporary.c_str(), 0);
    return true;
}

// Opens the folder `part` below `parent`, creating it when asked; never through a link.
Descriptor StepInto(int parent, const std::string& part, bool create, std::string& error) {
    if (create && ::mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return Descriptor();
    }
    Descriptor next(::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) error = errno == ENOTDIR || errno == ELOOP ? part + " is not a folder" : std::strerror(errno);
    return next;
}

// The partial file in hand, for the interrupt handler, which removes it: its
// folder (a descriptor) and its name. The name is in place before the folder
// says there is one.
constexpr std::size_t kPartialNameSize = 64;
char gPartialName[kPartialNameSize];
volatile sig_atomic_t gPartialFolder = -1;

void RemovePartialFile() {
    const int folder = gPartialFolder;
    if (folder >= 0) ::unlinkat(folder, gPartialName, 0);
}

// The names of partial files carry the id of the process that made them
// (".tarvo-sfx-<pid>-<n>"); those of ended processes are what a killed run left.
constexpr char kPartialStem[] = ".tarvo-sfx-";

bool EndedRunsFile(const char* name) {
    if (std::strncmp(name, kPartialStem, sizeof kPartialStem - 1) != 0) return false;
    const char* at = name + sizeof kPartialStem - 1;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(at, &end, 10);
    if (end == at || *end != '-' || errno != 0 || pid <= 0 || pid > INT_MAX || pid == ::getpid()) return false;
    const char* counter = end + 1;
    if (*counter == '\0') return false;
    for (const char* c = counter; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes from `folder` the partial files (and links made for link entries)
// of this user's runs that have ended.
void RemoveEndedRunsFiles(int folder) {
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        struct stat st {};
        if (EndedRunsFile(e->d_name) && ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid())
            ::unlinkat(folder, e->d_name, 0);
    }
    ::closedir(d);
}

class PosixPendingFile final : public PendingFile {
public:
    PosixPendingFile(Descriptor folder, std::string temporary, std::string final, Descriptor file)
        : folder_(std::move(folder)), temporary_(std::move(temporary)), final_(std::move(final)),
          file_(std::move(file)) {}

    ~PosixPendingFile() override {
        file_.Reset();
        if (!committed_) ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
        gPartialFolder = -1;
    }

    bool Write(const void* data, std::size_t size) override {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(file_.Get(), p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                writeErrno_ = n < 0 ? errno : ENOSPC;
                return false;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Commit(bool replace, const FileStamp& stamp, std::string& error) override {
        struct timespec times[2];
        if (TimeOf(stamp, times[1])) {
            times[0] = times[1];
            ::futimens(file_.Get(), times);
        }
        if (::fchmod(file_.Get(), ModeOf(stamp)) != 0 || ::close(file_.Get()) != 0) {
            error = std::strerror(errno);
            return false;
        }
        file_ = Descriptor();
        if (!RenameInto(folder_.Get(), temporary_, final_, replace)) {
            error = errno == EEXIST ? "exists" : std::strerror(errno);
            return false;
        }
        committed_ = true;
        gPartialFolder = -1;
        return true;
    }

    std::string WriteError() const override { return std::strerror(writeErrno_ ? writeErrno_ : EIO); }

private:
    Descriptor folder_;
    std::string temporary_;
    std::string final_;
    Descriptor file_;
    bool committed_ = false;
    int writeErrno_ = 0;
};

class PosixTargetFolder final : public TargetFolder {
public:
    PosixTargetFolder(Descriptor root, std::string shown) : root_(std::move(root)), shown_(std::move(shown)) {}

    std::string Shown() const override { return shown_; }

    bool MakeFolders(const RelativePath& path, std::string& error) override {
        return Walk(path, path.size(), true, error).Valid();
    }

    bool Exists(const RelativePath& path) override {
        std::string ignored;
        Descriptor folder = Walk(path, path.size() - 1, false, ignored);
        struct stat st {};
        return folder.Valid() && ::fstatat(folder.Get(), path.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    std::unique_ptr<PendingFile> Begin(const RelativePath& path, std::string& error) override {
        Descriptor folder = Walk(path, path.size() - 1, true, error);
        if (!folder.Valid()) return nullptr;
        SweepOnce(folder.Get());
        for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
            const std::string name = TemporaryName();
            // An interrupt from the moment the file may exist removes it.
            std::memcpy(gPartialName, name.c_str(), name.size() + 1);
            gPartialFolder = folder.Get();
            Descriptor file(
                ::openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (file.Valid())
                return std::make_unique<PosixPendingFile>(std::move(folder), name, path.back(), std::move(file));
            gPartialFolder = -1;
            if (errno != EEXIST) break;
        }
        error = std::strerror(errno);
        return nullptr;
    }

    bool MakeLink(const RelativePath& path, const std::string& target, bool replace, const FileStamp& stamp,
                  std::string& error) override {
        Descriptor folder = Walk(path, path.size() - 1, true, error);
        if (!folder.Valid()) return false;
        SweepOnce(folder.Get());
        for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
            const std::string name = TemporaryName();
            if (::symlinkat(target.c_str(), folder.Get(), name.c_str()) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            struct timespec times[2];
            if (TimeOf(stamp, times[1])) {
                times[0] = times[1];
                ::utimensat(folder.Get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            if (RenameInto(folder.Get(), name, path.back(), replace)) return true;
            error = errno == EEXIST ? "exists" : std::strerror(errno);
            ::unlinkat(folder.Get(), name.c_str(), 0);
            return false;
        }
        error = std::strerror(errno);
        return false;
    }

    void StampFolder(const RelativePath& path, const FileStamp& stamp) override {
        std::string ignored;
        Descriptor folder = Walk(path, path.size(), false, ignored);
        if (!folder.Valid()) return;
        struct timespec times[2];
        if (TimeOf(stamp, times[1])) {
            times[0] = times[1];
            ::futimens(folder.Get(), times);
        }
        ::fchmod(folder.Get(), FolderModeOf(stamp));
    }

private:
    std::string TemporaryName() {
        char name[kPartialNameSize];
        std::snprintf(name, sizeof name, "%s%ld-%d", kPartialStem, static_cast<long>(::getpid()), counter_++);
        return name;
    }

    // The first time a folder is written to: what ended runs left there goes.
    void SweepOnce(int folder) {
        struct stat st {};
        if (::fstat(folder, &st) == 0 && swept_.emplace(st.st_dev, st.st_ino).second) RemoveEndedRunsFiles(folder);
    }

    // The folder holding the first `depth` parts of `path`.
    Descriptor Walk(const RelativePath& path, std::size_t depth, bool create, std::string& error) {
        if (LeavesFolder(path, "/")) {
            error = "the name would leave the target folder";
            return Descriptor();
        }
        Descriptor folder(::dup(root_.Get()));
        for (std::size_t i = 0; i < depth && folder.Valid(); ++i) folder = StepInto(folder.Get(), path[i], create, error);
        return folder;
    }

    Descriptor root_;
    std::string shown_;
    int counter_ = 0;
    std::set<std::pair<dev_t, ino_t>> swept_;  // the folders cleared of ended runs' files
};

}  // namespace

std::unique_ptr<TargetFolder> OpenTargetFolder(const std::string& folder, std::string& error) {
    // Like mkdir -p: the folder the user named may be new.
    std::string path;
    for (std::size_t at = 0; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            if (!path.empty() && path != "/") ::mkdir(path.c_str(), 0777);
        }
        if (at < folder.size()) path += folder[at];
    }
    Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) {
        error = std::strerror(errno);
        return nullptr;
    }
    static const bool registered = (interrupt::OnInterrupt(RemovePartialFile), true);
    (void)registered;
    char resolved[PATH_MAX];
    std::string shown = ::realpath(folder.c_str(), resolved) ? resolved : folder;
    return std::make_unique<PosixTargetFolder>(std::move(root), std::move(shown));
}

std::string CurrentFolder() {
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) ? here : ".";
}

std::string OwnProgramFile() { return "/proc/self/exe"; }

}  // namespace sfx
