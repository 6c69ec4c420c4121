// Describing a file on disk.
#include "engine/file_info.h"

#include <sys/stat.h>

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
    return info.Mode != 0 && !S_ISREG(info.Mode) && !S_ISDIR(info.Mode);
}

TFileInfo DescribeFile(const std::string& path) {
    TFileInfo info;
    info.Path = path;
    info.Title = TitleOf(path);
    info.Attributes = platform::DosAttributesOf(path).value_or(0);
    info.Size = 0;
    if (info.Attributes & platform::FA_VOLUME) return info;
    info.Mode = platform::HostModeOf(path).value_or(0);
    if (auto when = platform::FileModificationTime(path)) SetTime(info, *when);
    info.Accessed = platform::FileAccessTime(path).value_or(info.Modified);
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
