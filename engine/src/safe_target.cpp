// Confining extracted files to their target directory.
#include "engine/safe_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

std::string RelativeArchivePath(const std::string& displayName) {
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

bool IsSafeTitle(const std::string& title) {
    if (title.empty() || title == "." || title == "..") return false;
    return title.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsDriveLetterPath(const std::string& path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool TargetExists(const std::string& path) {
    if (IsDriveLetterPath(path)) return platform::FileExists(path);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

HFILE CreateTargetFile(const std::string& root, const std::string& path) {
    if (IsDriveLetterPath(path)) return _lcreat(path, 0);
    if (path.find('\0') != std::string::npos) return HFILE_ERROR;

    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string rest;
    if (base == "/") {
        if (path.empty() || path[0] != '/') return HFILE_ERROR;
        rest = path.substr(1);
    } else {
        if (path.compare(0, base.size(), base) != 0 || path.size() <= base.size() + 1 || path[base.size()] != '/')
            return HFILE_ERROR;
        rest = path.substr(base.size() + 1);
    }
    std::vector<std::string> parts = Split(rest, '/');
    for (const auto& part : parts)
        if (part.empty() || part == "." || part == "..") return HFILE_ERROR;

    CreateRootDirectories(base);
    Descriptor dir(::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return HFILE_ERROR;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (::mkdirat(dir.Get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return HFILE_ERROR;
        int next = ::openat(dir.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return HFILE_ERROR;  // a symlink or a file where a directory belongs
        dir.Reset(next);
    }
    const std::string& file = parts.back();
    struct stat st {};
    if (::fstatat(dir.Get(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        ::unlinkat(dir.Get(), file.c_str(), 0);
    Descriptor out(::openat(dir.Get(), file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.Get() < 0) return HFILE_ERROR;
    // Only regular files are written: a FIFO or device at the name is refused.
    if (::fstat(out.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return HFILE_ERROR;
    return platform::RegisterHandle(platform::WrapHostDescriptor(out.Release()));
}

}  // namespace engine
