// Describing a file on disk.
#include "engine/file_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/attributes.h"
#include "platform/files.h"

namespace engine {

namespace {

std::string TitleOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

void SetTime(TFileInfo& info, std::time_t when) {
    info.Modified = when;
    info.Stamp = platform::UnixToDos(when);
    info.DateText = platform::FormatDosDate(info.Stamp);
    info.TimeText = platform::FormatDosTime(info.Stamp);
}

}  // namespace

TFileInfo DescribeOpenedFile(const std::string& path, const platform::OpenedFileFacts& facts) {
    TFileInfo info;
    info.Path = path;
    info.Title = TitleOf(path);
    info.Attributes = facts.attributes;
    info.Mode = facts.mode;
    SetTime(info, static_cast<std::time_t>(facts.modified));
    info.Accessed = static_cast<std::time_t>(facts.accessed);
    info.Size = (facts.attributes & platform::FA_DIRECTORY) ? 0 : facts.size;
    return info;
}

bool IsSpecialFile(const TFileInfo& info) {
    return info.Mode != 0 && !S_ISREG(info.Mode) && !S_ISDIR(info.Mode) && !S_ISLNK(info.Mode);
}

// To readers without links a link stands for a file holding its target.
std::optional<TFileInfo> DescribeLink(const std::string& path) {
    struct stat st {};
    if (!platform::IsHostPath(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    TFileInfo info;
    info.Path = path;
    info.Title = TitleOf(path);
    info.Attributes = LinkAttributes(info.Title);
    info.Mode = static_cast<std::uint32_t>(st.st_mode);
    SetTime(info, st.st_mtime);
    info.Accessed = st.st_atime;
    info.Size = static_cast<std::int64_t>(st.st_size);
    return info;
}

std::uint16_t LinkAttributes(const std::string& title) {
    return platform::FA_ARCHIVE | (!title.empty() && title[0] == '.' ? platform::FA_HIDDEN : 0);
}

std::optional<std::string> LinkTargetOf(const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

TFileInfo DescribeFile(const std::string& path) {
    // A host file from one look at it: a check of many listed files against
    // their entries asks this of every one.
    if (platform::OpenedFileFacts facts; platform::LookUpDescribed(path, facts)) {
        TFileInfo info = DescribeOpenedFile(path, facts);
        if (IsSpecialFile(info)) info.Size = 0;
        return info;
    }
    TFileInfo info;
    info.Path = path;
    info.Title = TitleOf(path);
    info.Attributes = platform::DosAttributesOf(path).value_or(0);
    info.Size = 0;
    if (info.Attributes & platform::FA_VOLUME) return info;
    info.Mode = platform::HostModeOf(path).value_or(0);
    if (auto when = platform::FileModificationTime(path)) SetTime(info, *when);
    // A diskette keeps no access time.
    info.Accessed = info.Modified;
    // Directories have no size of their own; a FIFO or a device is not opened
    // (a FIFO would wait for a writer).
    if (!(info.Attributes & platform::FA_DIRECTORY) && !IsSpecialFile(info)) {
        HFILE file = _lopen(path, OF_READ);
        if (file != HFILE_ERROR) {
            info.Size = platform::FileLength(file);
            _lclose(file);
        }
    }
    return info;
}

}  // namespace engine
