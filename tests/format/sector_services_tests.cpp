#include <gtest/gtest.h>

#include "format/sector_services.h"

using namespace format;
using platform::fat12::MemoryBlockDevice;

namespace {

std::shared_ptr<DriveUnit> unitOf(unsigned sizeCode, std::uint32_t sectors) {
    return std::make_shared<FixedDriveUnit>(std::make_shared<MemoryBlockDevice>(sectors), sizeCode);
}

TEST(SectorServices, DriveTypesAndCount) {
    DisketteSectorServices two({unitOf(144, 2880), unitOf(122, 2400)});
    EXPECT_EQ(two.driveParameters(0).driveType, kDrive1440);
    EXPECT_EQ(two.driveParameters(1).driveType, kDrive1200);
    EXPECT_EQ(two.driveParameters(0).driveCount, 2);
    EXPECT_EQ(two.driveParameters(5).driveType, 0);
    DisketteSectorServices one({unitOf(720, 1440)});
    EXPECT_EQ(one.driveParameters(0).driveCount, 1);
    EXPECT_EQ(one.driveParameters(0).driveType, kDrive720);
    EXPECT_EQ(one.reset(0), kBiosOk);
    EXPECT_EQ(one.reset(1), kBiosBadCommand);
}

TEST(SectorServices, FormatFillsTheTrackAndVerifyReadsIt) {
    auto medium = std::make_shared<MemoryBlockDevice>(1440);
    DisketteSectorServices s({std::make_shared<FixedDriveUnit>(medium, 720)});
    ParameterTable table{};
    ASSERT_EQ(s.setMediaType(0, 79, 9, &table), kBiosOk);
    EXPECT_EQ(table[4], 9);
    s.systemParameterTable() = table;
    std::vector<AddressField> fields;
    for (std::uint8_t r = 1; r <= 9; ++r) fields.push_back({5, 1, r, 2});
    ASSERT_EQ(s.formatTrack(0, 5, 1, fields.data(), 9), kBiosOk);
    // Cylinder 5 head 1 is sectors 99 to 107.
    for (std::uint32_t lba = 98; lba <= 108; ++lba)
        EXPECT_EQ(medium->bytes()[lba * 512 + 7], (lba >= 99 && lba <= 107) ? 0xF6 : 0) << lba;
    EXPECT_EQ(s.verifyTrack(0, 5, 1, 9), kBiosOk);
    EXPECT_EQ(s.lastCylinder(), 5);
    EXPECT_EQ(s.lastHead(), 1);
    // Address fields of another track, or sectors past the track, are refused.
    fields[3].cylinder = 6;
    EXPECT_EQ(s.formatTrack(0, 5, 1, fields.data(), 9), kBiosSectorNotFound);
    EXPECT_EQ(s.verifyTrack(0, 79, 1, 10), kBiosCrcError);  // runs off the medium
    medium->setWriteProtected(true);
    EXPECT_EQ(s.formatTrack(0, 0, 0, fields.data(), 0), kBiosWriteProtected);
    std::uint8_t sector[512] = {};
    EXPECT_FALSE(s.writeSector(0, 0, sector));
    EXPECT_TRUE(s.readSector(0, 0, sector));
    EXPECT_FALSE(s.readSector(0, 1440, sector));
}

TEST(SectorServices, MediaTypesEachDriveCanTake) {
    const struct {
        unsigned drive;
        std::uint32_t sectors;
        std::uint8_t cylinder, spt, status;
    } cases[] = {
        {360, 720, 39, 9, kBiosOk},      {360, 720, 79, 9, kBiosMediaNotSupported},
        {122, 2400, 39, 9, kBiosOk},     {122, 2400, 79, 15, kBiosOk},
        {122, 2400, 79, 18, kBiosMediaNotSupported},
        {720, 1440, 79, 9, kBiosOk},     {720, 1440, 79, 18, kBiosMediaNotSupported},
        {144, 2880, 79, 9, kBiosOk},     {144, 2880, 79, 18, kBiosOk},
        {144, 2880, 39, 9, kBiosMediaNotSupported},
        {144, 1440, 79, 18, kBiosMediaNotSupported},  // a medium too small for the format
        {0, 2880, 79, 18, kBiosMediaNotSupported},
    };
    for (const auto& c : cases) {
        DisketteSectorServices s({unitOf(c.drive, c.sectors)});
        ParameterTable table{};
        EXPECT_EQ(s.setMediaType(0, c.cylinder, c.spt, &table), c.status) << c.drive << " " << int(c.spt);
    }
}

}  // namespace
