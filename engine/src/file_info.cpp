// Describing a file on disk.
#include "engine/file_info.h"

#include "platform/attributes.h"
#include "platform/files.h"

namespace engine {

TFileInfo DescribeFile(const std::string& path) {
    TFileInfo info;
    info.Path = path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.find_last_of('/');
    info.Title = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    info.Attributes = platform::DosAttributesOf(path).value_or(0);
    info.Size = 0;
    if (info.Attributes & platform::FA_VOLUME) return info;
    if (auto when = platform::FileModificationTime(path)) {
        info.Modified = *when;
        info.Stamp = platform::UnixToDos(*when);
        info.DateText = platform::FormatDosDate(info.Stamp);
        info.TimeText = platform::FormatDosTime(info.Stamp);
    }
    // Directories have no size of their own.
    if (!(info.Attributes & platform::FA_DIRECTORY)) {
        HFILE file = _lopen(path, OF_READ);
        if (file != HFILE_ERROR) {
            info.Size = platform::FileLength(file);
            _lclose(file);
        }
    }
    return info;
}

}  // namespace engine
