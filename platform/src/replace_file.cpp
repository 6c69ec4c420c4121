#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/file_faults.h"
#include "platform/tempfile.h"

namespace platform {
namespace {

FileIdentity FromStat(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return FromStat(st);
}

std::optional<FileIdentity> IdentityOf(HFILE file) { return IdentityOfDescriptor(HostDescriptorOf(file)); }

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (!IsHostPath(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FromStat(st);
}

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

HFILE CreateBeside(const std::string& target, std::string& path, int& error) {
    HFILE file = CreateTempFileIn(DirectoryOf(target), true, path, error);
    if (file == HFILE_ERROR) return file;
    struct stat st {};
    const int fd = HostDescriptorOf(file);
    if (::stat(target.c_str(), &st) == 0) {
        // Another user's archive stays theirs when root rewrites it; a user
        // who may not give it away keeps it.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not allowed: the new file stays ours.
        }
        ::fchmod(fd, st.st_mode & 0777);
    }
    return file;
}

bool ReplaceByRename(const std::string& from, const std::string& to) {
    faults::BeforeChange();
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncDirectory(DirectoryOf(to));
    return true;
}

}  // namespace platform
