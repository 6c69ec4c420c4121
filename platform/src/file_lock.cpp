#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FileLock::Result FileLock::TryLock(const std::string& path) {
    Release();
    if (!IsHostPath(path)) return Result::NoLock;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Result::NoLock;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            return why == EWOULDBLOCK ? Result::Held : Result::NoLock;
        }
        // The holder before us may have renamed a new file over the name.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            identity_ = IdentityOfDescriptor(fd);
            return Result::Locked;
        }
        ::close(fd);
    }
    return Result::Held;
}

void FileLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    identity_.reset();
}

}  // namespace platform
