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

TFileInfo DescribeOpenedFile(const std::string& path, std::uint16_t attributes, std::uint32_t mode,
                             std::time_t modified, std::int64_t size) {
    TFileInfo info;
    info.Path = path;
    info.Title = TitleOf(path);
    info.Attributes = attributes;
    info.Mode = mode;
    SetTime(info, modified);
    info.Size = (attributes & platform::FA_DIRECTORY) ? 0 : size;
    return info;
}

bool IsSpecialFile(const TFileInfo& info) {
    return info.Mode != 0 && !S_ISREG(info.Mode) && !S_ISDIR(info.Mode);
}

TFileInfo DescribeFile(const std::string& path) {
    // A host file from one look at it: a check of many listed files against
    // their entries asks this of every one.
    if (platform::OpenedFileFacts facts; platform::LookUpDescribed(path, facts)) {
        TFileInfo info = DescribeOpenedFile(path, facts.attributes, facts.mode,
                                            static_cast<std::time_t>(facts.modified), facts.size);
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
