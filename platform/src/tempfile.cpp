#include "platform/tempfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

int MakeExclusive(std::string& path, const std::string& prefix) {
    std::string dir = TempDirectory();
    std::string pattern = dir + (dir.ends_with('/') ? "" : "/") + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);  // O_EXCL with a random name
    if (fd < 0) return -1;
    path.assign(buffer.data());
    return fd;
}

}  // namespace

std::string TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::string(dir) : std::string("/tmp");
}

std::string GetTempFileName(const std::string& prefix) {
    std::string path;
    int fd = MakeExclusive(path, prefix);
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

HFILE CreateTempFile(std::string& path, const std::string& prefix) {
    int fd = MakeExclusive(path, prefix);
    if (fd < 0) return HFILE_ERROR;
    return RegisterHandle(WrapHostDescriptor(fd));
}

}  // namespace platform
