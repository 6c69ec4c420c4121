// What stands behind a diskette drive number for the sector services: a
// configured drive (its [Drives] mapping) or, in tests, a given medium.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/fat12/block_device.h"
#include "platform/fat12/drive_mapping.h"

namespace format {

class DriveUnit {
public:
    virtual ~DriveUnit() = default;
    // The size code of the drive (360, 720, 122, 144; 0 = unknown).
    virtual unsigned sizeCode() const = 0;
    // The medium in the drive; null when there is none. After a disk change
    // (another image placed) the next call reaches the new medium.
    virtual std::shared_ptr<platform::fat12::BlockDevice> medium() = 0;
};

// A drive of the [Drives] section.
class MappedDriveUnit final : public DriveUnit {
public:
    explicit MappedDriveUnit(platform::fat12::DisketteDrive& drive) : drive_(drive) {}
    unsigned sizeCode() const override { return drive_.sizeCode(); }
    std::shared_ptr<platform::fat12::BlockDevice> medium() override;

private:
    platform::fat12::DisketteDrive& drive_;
    std::string openPath_;
    std::pair<std::uint64_t, std::uint64_t> openFile_;  // device and inode of what is open
    std::shared_ptr<platform::fat12::BlockDevice> open_;
};

// A drive holding one given medium (tests, fault injection).
class FixedDriveUnit final : public DriveUnit {
public:
    FixedDriveUnit(std::shared_ptr<platform::fat12::BlockDevice> medium, unsigned sizeCode)
        : medium_(std::move(medium)), sizeCode_(sizeCode) {}
    unsigned sizeCode() const override { return sizeCode_; }
    std::shared_ptr<platform::fat12::BlockDevice> medium() override { return medium_; }

private:
    std::shared_ptr<platform::fat12::BlockDevice> medium_;
    unsigned sizeCode_;
};

}  // namespace format
