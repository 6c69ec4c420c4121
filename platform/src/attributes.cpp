#include "platform/attributes.h"

#include <sys/stat.h>

#include "platform/diskette_provider.h"

namespace platform {
namespace {

std::string TitleOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Read-only clears every write bit; without it the owner's write bit comes back.
mode_t ModeWithDosAttributes(mode_t current, std::uint16_t attributes) {
    mode_t mode = current & 07777;
    if (attributes & FA_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return mode;
}

// The permission bits of a Unix mode kept in the high word; never setuid,
// setgid or sticky.
mode_t PermissionsOf(std::uint32_t externalAttributes) { return (externalAttributes >> 16) & 0777; }

}  // namespace

std::optional<std::uint16_t> DosAttributesOf(const std::string& path) {
    if (auto entry = DisketteEntryOf(path)) return entry->attributes;  // a file on a diskette drive
    struct stat st {};
    // A link is described by what it points to; a dangling one by itself.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return DosAttributesFromMode(st.st_mode, path);
}

std::uint16_t DosAttributesFromMode(unsigned mode, const std::string& path) {
    std::uint16_t attr = 0;
    if (S_ISDIR(mode)) attr |= FA_DIRECTORY;
    else if (S_ISREG(mode)) attr |= FA_ARCHIVE;
    else attr |= FA_SYSTEM;
    if (!(mode & S_IWUSR)) attr |= FA_READONLY;
    const std::string title = TitleOf(path);
    if (title.size() > 1 && title[0] == '.' && title != "..") attr |= FA_HIDDEN;
    return attr;
}

std::optional<std::uint32_t> HostModeOf(const std::string& path) {
    if (DisketteEntryOf(path)) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(st.st_mode);
}

std::uint32_t UnixModeFromDos(std::uint16_t attributes) {
    std::uint32_t mode = (attributes & FA_DIRECTORY) ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    if (attributes & FA_READONLY) mode &= ~static_cast<std::uint32_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode;
}

bool SetDosAttributes(const std::string& path, std::uint16_t attributes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    const mode_t mode = ModeWithDosAttributes(st.st_mode, attributes);
    return mode == (st.st_mode & 07777) || ::chmod(path.c_str(), mode) == 0;
}

bool ApplyUnixPermissions(const std::string& path, std::uint32_t externalAttributes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    const mode_t mode = PermissionsOf(externalAttributes);
    if (mode == 0) return true;  // no permissions recorded
    return ::chmod(path.c_str(), mode) == 0;
}

bool SetEntryModeOn(int fd, std::optional<std::uint16_t> attributes, std::optional<std::uint32_t> externalAttributes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes) mode = ModeWithDosAttributes(mode, *attributes);
    if (externalAttributes && PermissionsOf(*externalAttributes) != 0) mode = PermissionsOf(*externalAttributes);
    return mode == (st.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

}  // namespace platform
