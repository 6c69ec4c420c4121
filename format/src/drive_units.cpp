#include "format/drive_units.h"

#include <sys/stat.h>

namespace format {

// The image in the drive may have been replaced or removed since it was
// opened (another picked at a prompt, a failed format's image taken away):
// what is opened follows the file that is there now.
std::shared_ptr<platform::fat12::BlockDevice> MappedDriveUnit::medium() {
    const std::string path = drive_.currentPath();
    struct stat st {};
    const bool there = ::stat(path.c_str(), &st) == 0;
    const auto file = std::make_pair(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    if (!there) {
        open_.reset();
        return nullptr;
    }
    if (!open_ || path != openPath_ || file != openFile_) {
        std::string ignored;
        open_ = drive_.openMedium(&ignored);
        openPath_ = open_ ? path : std::string();
        openFile_ = file;
    }
    return open_;
}

}  // namespace format
