#include "format/sector_services.h"

#include <array>

#include "platform/fat12/geometry.h"

namespace format {

using platform::fat12::BlockDevice;
using platform::fat12::kSectorSize;

namespace {

std::uint8_t driveTypeOf(unsigned sizeCode) {
    switch (sizeCode) {
        case 360: return kDrive360;
        case 122: return kDrive1200;
        case 720: return kDrive720;
        case 144: return kDrive1440;
        default: return 0;
    }
}

// A parameter table for a format: step rate and head times, motor wait,
// 512-byte sectors, the sectors per track, gap lengths, fill byte F6h.
ParameterTable tableFor(std::uint8_t sectorsPerTrack, std::uint8_t formatGap) {
    return {0xDF, 0x02, 0x25, 0x02, sectorsPerTrack, 0x1B, 0xFF, formatGap, kFormatFill, 0x0F, 0x08};
}

}  // namespace

DisketteSectorServices::DisketteSectorServices(std::vector<std::shared_ptr<DriveUnit>> units)
    : units_(std::move(units)), systemTable_(tableFor(18, 0x6C)) {}

DriveUnit* DisketteSectorServices::unit(unsigned drive) const {
    return drive < units_.size() ? units_[drive].get() : nullptr;
}

std::uint8_t DisketteSectorServices::reset(unsigned drive) {
    DriveUnit* u = unit(drive);
    if (!u) return kBiosBadCommand;
    return u->medium() ? kBiosOk : kBiosNoMedia;
}

DriveParameters DisketteSectorServices::driveParameters(unsigned drive) const {
    DriveParameters p;
    for (const auto& u : units_)
        if (u) ++p.driveCount;
    if (DriveUnit* u = unit(drive)) p.driveType = driveTypeOf(u->sizeCode());
    return p;
}

std::uint8_t DisketteSectorServices::setMediaType(unsigned drive, std::uint8_t highestCylinder,
                                                  std::uint8_t sectorsPerTrack, ParameterTable* table) {
    DriveUnit* u = unit(drive);
    if (!u) return kBiosBadCommand;
    const std::uint8_t type = driveTypeOf(u->sizeCode());
    // What each kind of drive can write: its own format and, for the high
    // density drives, the double density one of the same diameter.
    const bool dd40 = highestCylinder == 39 && sectorsPerTrack == 9;
    const bool dd80 = highestCylinder == 79 && sectorsPerTrack == 9;
    const bool hd15 = highestCylinder == 79 && sectorsPerTrack == 15;
    const bool hd18 = highestCylinder == 79 && sectorsPerTrack == 18;
    bool supported = false;
    std::uint8_t gap = 0x50;
    switch (type) {
        case kDrive360: supported = dd40; break;
        case kDrive1200: supported = dd40 || hd15; gap = hd15 ? 0x54 : 0x50; break;
        case kDrive720: supported = dd80; break;
        case kDrive1440: supported = dd80 || hd18; gap = hd18 ? 0x6C : 0x50; break;
        default: break;
    }
    if (!supported) return kBiosMediaNotSupported;
    auto medium = u->medium();
    if (!medium) return kBiosNoMedia;
    const std::uint32_t needed = (highestCylinder + 1u) * kHeads * sectorsPerTrack;
    if (medium->sectorCount() < needed) return kBiosMediaNotSupported;
    *table = tableFor(sectorsPerTrack, gap);
    return kBiosOk;
}

std::uint32_t DisketteSectorServices::trackStart(std::uint8_t cylinder, std::uint8_t head) const {
    return (std::uint32_t{cylinder} * kHeads + head) * systemTable_[4];
}

std::uint8_t DisketteSectorServices::formatTrack(unsigned drive, std::uint8_t cylinder, std::uint8_t head,
                                                 const AddressField* fields, unsigned count) {
    lastCylinder_ = cylinder;
    lastHead_ = head;
    DriveUnit* u = unit(drive);
    if (!u) return kBiosBadCommand;
    auto medium = u->medium();
    if (!medium) return kBiosNoMedia;
    if (medium->isWriteProtected()) return kBiosWriteProtected;
    std::array<std::uint8_t, kSectorSize> fill;
    fill.fill(kFormatFill);
    std::uint8_t status = kBiosOk;
    for (unsigned i = 0; i < count; ++i) {
        const AddressField& f = fields[i];
        if (f.cylinder != cylinder || f.head != head || f.sector < 1 || f.sector > systemTable_[4] ||
            f.sizeCode != 2)
            return kBiosSectorNotFound;
        // Every sector of the track is laid down even when one fails, as the
        // controller writes the whole track in one pass.
        if (!medium->writeSector(trackStart(cylinder, head) + f.sector - 1u, fill.data()))
            status = kBiosSectorNotFound;
    }
    return status;
}

std::uint8_t DisketteSectorServices::verifyTrack(unsigned drive, std::uint8_t cylinder, std::uint8_t head,
                                                 unsigned sectors) {
    lastCylinder_ = cylinder;
    lastHead_ = head;
    DriveUnit* u = unit(drive);
    if (!u) return kBiosBadCommand;
    auto medium = u->medium();
    if (!medium) return kBiosNoMedia;
    std::array<std::uint8_t, kSectorSize> buf{};
    for (unsigned r = 0; r < sectors; ++r)
        if (!medium->readSector(trackStart(cylinder, head) + r, buf.data())) return kBiosCrcError;
    return kBiosOk;
}

bool DisketteSectorServices::readSector(unsigned drive, std::uint32_t sector, std::uint8_t* out) {
    DriveUnit* u = unit(drive);
    auto medium = u ? u->medium() : nullptr;
    return medium && medium->readSector(sector, out);
}

bool DisketteSectorServices::writeSector(unsigned drive, std::uint32_t sector, const std::uint8_t* in) {
    DriveUnit* u = unit(drive);
    auto medium = u ? u->medium() : nullptr;
    return medium && !medium->isWriteProtected() && medium->writeSector(sector, in);
}

bool DisketteSectorServices::fitMedium(unsigned drive, std::uint32_t sectors) {
    DriveUnit* u = unit(drive);
    auto medium = u ? u->medium() : nullptr;
    return medium && medium->fitTo(sectors);
}

}  // namespace format
