#include "platform/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/file_faults.h"

namespace platform {
namespace {

constexpr char kStem[] = "FSY";
constexpr std::size_t kRandomPart = 6;  // what mkostemp puts for XXXXXX

int MakeExclusive(const std::string& dir, const std::string& namePrefix, std::string& path) {
    std::string pattern = dir + (dir.ends_with('/') ? "" : "/") + namePrefix + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    faults::BeforeChange();
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);  // O_EXCL with a random name
    if (fd < 0) return -1;
    path.assign(buffer.data());
    return fd;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process id in a temporary name of ours, or 0 when the name is no such name.
pid_t OwnerOf(const std::string& name) {
    std::size_t at = name.starts_with('.') ? 1 : 0;
    if (name.compare(at, sizeof kStem - 1, kStem) != 0) return 0;
    at += sizeof kStem - 1;
    const std::size_t digits = at;
    long long pid = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits < 10) pid = pid * 10 + (name[at++] - '0');
    if (at == digits || at >= name.size() || name[at] != '-') return 0;
    ++at;
    if (name.size() - at != kRandomPart) return 0;
    for (; at < name.size(); ++at)
        if (!IsAlnum(name[at])) return 0;
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

bool ProcessEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::string(dir) : std::string("/tmp");
}

std::string GetTempFileName(const std::string& prefix) {
    std::string path;
    int fd = MakeExclusive(TempDirectory(), prefix, path);
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

HFILE CreateTempFile(std::string& path, const std::string& prefix) {
    int fd = MakeExclusive(TempDirectory(), prefix, path);
    if (fd < 0) return HFILE_ERROR;
    return RegisterHandle(WrapHostDescriptor(fd));
}

HFILE CreateTempFileIn(const std::string& dir, bool hidden, std::string& path, int& error) {
    int fd = MakeExclusive(dir, hidden ? std::string(".") + kStem : std::string(kStem), path);
    error = fd < 0 ? errno : 0;
    if (fd < 0) return HFILE_ERROR;
    return RegisterHandle(WrapHostDescriptor(fd));
}

void RemoveStaleTempFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const pid_t owner = OwnerOf(name);
        if (owner == 0 || owner == self || !ProcessEnded(owner)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != user) continue;
        ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

void RemoveStaleTempFilesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { RemoveStaleTempFiles(TempDirectory()); });
}

}  // namespace platform
