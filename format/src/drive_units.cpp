#include "format/drive_units.h"

namespace format {

std::shared_ptr<platform::fat12::BlockDevice> MappedDriveUnit::medium() {
    const std::string path = drive_.currentPath();
    if (!open_ || path != openPath_) {
        std::string ignored;
        open_ = drive_.openMedium(&ignored);
        openPath_ = open_ ? path : std::string();
    }
    return open_;
}

}  // namespace format
