// Replacing an archive by a finished new one. The copy goes into a new file
// beside the archive, created exclusively, synced and renamed over it, so the
// archive is whole at every moment; only when the disk cannot hold both is the
// archive overwritten in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {
namespace {

std::string DirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, through symbolic links, so that the rename replaces
// the archive and not a link to it.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// A new file beside `target`, created exclusively with the target's permissions.
HFILE CreateSibling(const std::string& target, std::string& siblingPath) {
    std::string dir = DirectoryOf(target);
    std::string pattern = dir + (dir.ends_with('/') ? "" : "/") + ".FSY" + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return HFILE_ERROR;
    siblingPath.assign(name.data());
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777 & ~std::uint32_t{S_ISUID | S_ISGID});
    return platform::RegisterHandle(platform::WrapHostDescriptor(fd));
}

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool TZipFile::CopyOver(const std::string& source, const std::string& target) {
    copyOverNamedSource_ = false;
    TFileInfo from = DescribeFile(source);
    TFileInfo to = DescribeFile(target);
    const std::uint64_t need = static_cast<std::uint64_t>(from.Size);
    const std::uint64_t free = platform::DiskFreeBytes(target).value_or(0);
    if (free + static_cast<std::uint64_t>(to.Size) < need) {
        ::MessageBox(nullptr, "Not enough room on target drive !", kEngineCaption, MB_OK | MB_ICONSTOP);
        return false;
    }
    auto failed = [&]() {
        ::MessageBox(nullptr, "Error copying to target !\r\nfile is in : \"" + source + "\"", kEngineCaption,
                     MB_OK | MB_ICONSTOP);
        copyOverNamedSource_ = true;
        return false;
    };

    ScopedHandle in(_lopen(source, OF_READ));
    if (!in.Ok()) return failed();

    // A diskette medium has no room for a second copy and no exclusive create.
    const bool besideFirst = ArchiveDrive() == 0 && free >= need;
    if (besideFirst) {
        std::string real = ResolvedPath(target);
        std::string sibling;
        HFILE out = CreateSibling(real, sibling);
        if (out != HFILE_ERROR) {
            bool ok = CopyBytes(in.Get(), out, need, CopyBuffer) == CopyResult::Ok;
            ok = ok && platform::FlushFile(out);
            ok = _lclose(out) == 0 && ok;
            ok = ok && platform::RenameFile(sibling, real);
            if (!ok) {
                platform::DeleteFile(sibling);
                return failed();
            }
            SyncDirectory(DirectoryOf(real));
            return true;
        }
        // No file can be made beside the archive: copy in place as before.
    }

    ScopedHandle out(_lcreat(target, 0));
    if (!out.Ok()) return failed();
    bool ok = CopyBytes(in.Get(), out.Get(), need, CopyBuffer) == CopyResult::Ok;
    ok = ok && platform::FlushFile(out.Get());
    out.Reset();
    return ok ? true : failed();
}

}  // namespace engine
