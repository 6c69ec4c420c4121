#include "platform/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/diskette_provider.h"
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
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

constexpr char kPartStem[] = ".tarvo-";
constexpr char kPartEnd[] = ".part";
constexpr std::size_t kPartSerial = 16;  // hex digits

// The process id that begins name[at...], up to `end`; 0 when there is none.
pid_t PidAt(const std::string& name, std::size_t& at, char end) {
    const std::size_t digits = at;
    long long pid = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits < 10) pid = pid * 10 + (name[at++] - '0');
    if (at == digits || at >= name.size() || name[at] != end) return 0;
    ++at;
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// The process id in a temporary name of ours ("FSY<pid>-XXXXXX", also
// hidden, or ".tarvo-<pid>-<serial>.part"), or 0 when the name is no such name.
pid_t OwnerOf(const std::string& name) {
    if (name.starts_with(kPartStem)) {
        std::size_t at = sizeof kPartStem - 1;
        const pid_t pid = PidAt(name, at, '-');
        if (pid == 0 || name.size() != at + kPartSerial + sizeof kPartEnd - 1) return 0;
        for (std::size_t i = at; i < at + kPartSerial; ++i)
            if (!IsHex(name[i])) return 0;
        return name.ends_with(kPartEnd) ? pid : 0;
    }
    std::size_t at = name.starts_with('.') ? 1 : 0;
    if (name.compare(at, sizeof kStem - 1, kStem) != 0) return 0;
    at += sizeof kStem - 1;
    const pid_t pid = PidAt(name, at, '-');
    if (pid == 0 || name.size() - at != kRandomPart) return 0;
    for (; at < name.size(); ++at)
        if (!IsAlnum(name[at])) return 0;
    return pid;
}

bool ProcessEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

constexpr char kDigits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kDiskettePidDigits = 5, kDisketteSerialDigits = 3;
constexpr char kDiskettePartEnd[] = ".$TV";

std::string Base36(std::uint64_t value, std::size_t digits) {
    std::string out(digits, '0');
    for (std::size_t i = digits; i-- > 0; value /= 36) out[i] = kDigits36[value % 36];
    return out;
}

// The process id of a diskette part's name, or 0 for any other name.
pid_t DisketteOwnerOf(const std::string& name) {
    if (name.size() != kDiskettePidDigits + kDisketteSerialDigits + sizeof kDiskettePartEnd - 1 ||
        !name.ends_with(kDiskettePartEnd))
        return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < kDiskettePidDigits + kDisketteSerialDigits; ++i) {
        const char* digit = std::strchr(kDigits36, name[i]);
        if (!digit || name[i] == '\0') return 0;
        if (i < kDiskettePidDigits) pid = pid * 36 + (digit - kDigits36);
    }
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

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

namespace {

// Removes from the open folder `d` this user's regular files whose names
// carry the id of a process that no longer exists.
void RemoveStaleFilesOf(DIR* d) {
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

}  // namespace

void RemoveStaleTempFiles(const std::string& dir) {
    if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) RemoveStaleFilesOf(d);
}

void RemoveStaleTempFilesAt(int folder) {
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    // The copy has its own position in the folder, from its start.
    ::lseek(own, 0, SEEK_SET);
    if (DIR* d = ::fdopendir(own)) RemoveStaleFilesOf(d);
    else ::close(own);
}

std::string NewPartName(std::uint64_t serial) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld-%016llx%s", kPartStem, static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(serial), kPartEnd);
    return name;
}

std::string NewDiskettePartName(std::uint64_t serial) {
    return Base36(static_cast<std::uint64_t>(::getpid()), kDiskettePidDigits) +
           Base36(serial, kDisketteSerialDigits) + kDiskettePartEnd;
}

void RemoveStaleDisketteParts(const std::string& folder) {
    const pid_t self = ::getpid();
    for (const std::string& name : DisketteFileNames(folder, std::string("*") + kDiskettePartEnd)) {
        const pid_t owner = DisketteOwnerOf(name);
        if (owner != 0 && owner != self && ProcessEnded(owner)) DeleteFile(folder + "\\" + name);
    }
}

void RemoveStaleTempFilesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { RemoveStaleTempFiles(TempDirectory()); });
}

}  // namespace platform
