// Full formats at each size, checked by fsck.fat and mtools, and the paths of
// bad tracks, refused media, write protection and cancelling.
#include <algorithm>
#include <cstring>

#include "format/boot_loader.h"
#include "format_fixture.h"
#include "platform/fat12/volume.h"

using namespace format;
using namespace format_testing;
using platform::fat12::readLe16;
using platform::fat12::readLe32;

namespace {

struct SizeRow {
    unsigned code, cylinders, sectorsPerTrack, sectorsPerCluster, rootEntries, media, sectorsPerFat, total;
};

void PrintTo(const SizeRow& row, std::ostream* os) { *os << row.code; }

class FullFormatAtEachSize : public FormatFixture, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(FullFormatAtEachSize, WritesTheGeometryTableAndPassesThePeers) {
    const SizeRow row = GetParam();
    insertBlank(row.code);
    auto disk = engine();
    EXPECT_FALSE(disk->ReadBootSector('a'));  // a new diskette: full format only
    EXPECT_EQ(disk->DriveCapacity(), row.code);
    disk->SetVolumeLabel("PKBACK# 001");
    ASSERT_TRUE(disk->FullFormat(row.code));
    EXPECT_TRUE(boxes.empty());

    const auto img = bytes();
    const std::uint8_t* b = img.data();
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 3), (std::vector<std::uint8_t>{0xEB, 0x3C, 0x90}));
    EXPECT_EQ(readLe16(b + 11), 512);
    EXPECT_EQ(b[13], row.sectorsPerCluster);
    EXPECT_EQ(readLe16(b + 14), 1);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(readLe16(b + 17), row.rootEntries);
    EXPECT_EQ(readLe16(b + 19), row.total);
    EXPECT_EQ(b[21], row.media);
    EXPECT_EQ(readLe16(b + 22), row.sectorsPerFat);
    EXPECT_EQ(readLe16(b + 24), row.sectorsPerTrack);
    EXPECT_EQ(readLe16(b + 26), 2);
    EXPECT_EQ(readLe32(b + 32), row.total);
    EXPECT_EQ(b[38], 0x29);
    EXPECT_EQ(readLe32(b + 39) >> 16, row.media * 256 + row.sectorsPerFat);
    EXPECT_EQ(std::string(b + 43, b + 54), "PKBACK# 001");
    EXPECT_EQ(std::string(b + 54, b + 62), "FAT12   ");
    EXPECT_EQ(b[510], 0x55);
    EXPECT_EQ(b[511], 0xAA);
    for (unsigned copy = 0; copy < 2; ++copy) {
        const std::uint8_t* fat = b + (1 + copy * row.sectorsPerFat) * 512;
        EXPECT_EQ(std::vector<std::uint8_t>(fat, fat + 4), (std::vector<std::uint8_t>{std::uint8_t(row.media), 0xFF, 0xFF, 0}));
    }
    const std::uint8_t* root = b + (1 + 2 * row.sectorsPerFat) * 512;
    EXPECT_EQ(std::string(root, root + 11), "PKBACK# 001");
    EXPECT_EQ(root[11], 0x28);
    EXPECT_NE(readLe16(root + 24), 0);  // dated
    EXPECT_EQ(root[32], 0);             // nothing else in the root

    expectFsckClean();
    EXPECT_NE(peerOutput({"mlabel", "-s", "-i", image, "::"}).find("PKBACK# 001"), std::string::npos);
    EXPECT_NE(peerOutput({"mdir", "-i", image, "::"}).find("is PKBACK# 001"), std::string::npos);

    // And the diskette now reads as a usable one of its size.
    auto again = engine();
    EXPECT_TRUE(again->ReadBootSector('A'));
    EXPECT_EQ(again->DiskSize(), row.code);
    EXPECT_EQ(again->bootSector(), disk->bootSector());
}

INSTANTIATE_TEST_SUITE_P(FourSizes, FullFormatAtEachSize,
                         ::testing::Values(SizeRow{360, 40, 9, 2, 112, 0xFD, 2, 720},
                                           SizeRow{720, 80, 9, 2, 112, 0xF9, 3, 1440},
                                           SizeRow{122, 80, 15, 1, 224, 0xF9, 7, 2400},
                                           SizeRow{144, 80, 18, 1, 224, 0xF0, 9, 2880}),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST_F(FormatFixture, DoubleDensityFormatInAHighDensityDrive) {
    insertBlank(122);
    auto disk = engine();
    disk->ReadBootSector('A');
    EXPECT_EQ(disk->DriveCapacity(), 122u);
    ASSERT_TRUE(disk->FullFormat(360));
    const auto img = bytes();
    EXPECT_EQ(readLe16(img.data() + 19), 720);
    EXPECT_EQ(readLe16(img.data() + 24), 9);
    EXPECT_EQ(img[13], 2);
    // The 40 cylinders of 9 sectors are laid down at the start of the medium.
    EXPECT_EQ(img[719 * 512], 0xF6);
    EXPECT_EQ(img[720 * 512], 0x00);
    expectFsckClean();
}

TEST_F(FormatFixture, MediaTheDriveCannotTakeAreRefusedWithTheirMessage) {
    const struct {
        unsigned drive, size;
    } cases[] = {{720, 144}, {360, 720}, {144, 122}, {122, 720}};
    for (const auto& c : cases) {
        boxes.clear();
        insertBlank(c.drive);
        auto disk = engine();
        disk->ReadBootSector('A');
        EXPECT_FALSE(disk->FullFormat(c.size)) << c.drive << " " << c.size;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Not supported or drive type unknown !");
        EXPECT_EQ(boxes[0].caption, "QueltFormat Ver 1.0");
        EXPECT_EQ(boxes[0].type & MB_ICON_MASK, MB_ICONERROR);
        EXPECT_EQ(bytes()[0], 0);  // nothing written
    }
}

TEST_F(FormatFixture, AnEmptyDriveSaysNoMedia) {
    platform::fat12::DisketteDrive drive('A', *platform::fat12::DriveMapping::parse(scratch.file("none%d.img"), nullptr));
    DisketteSectorServices empty({std::make_shared<MappedDriveUnit>(drive)});
    Tdiskette disk(&window, empty);
    EXPECT_FALSE(disk.ReadBootSector('A'));
    EXPECT_FALSE(disk.FullFormat(144));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No media in the drive !");
}

TEST_F(FormatFixture, BadSectorsEndAsBadClusters) {
    // 1.44 MB: 36 sectors per cylinder, data from sector 33. Sector 100 lies
    // on cylinder 2 head 1 (sectors 90-107), sector 2000 on cylinder 55 head 1
    // (1998-2015).
    insertBlank(144, {100, 2000});
    auto disk = engine();
    disk->ReadBootSector('A');
    ASSERT_TRUE(disk->FullFormat(144));
    const auto img = bytes();
    for (std::uint32_t cluster = 2; cluster < 2849; ++cluster) {
        const std::uint32_t sector = cluster - 2 + 33;
        const bool onBadTrack = (sector >= 90 && sector <= 107) || (sector >= 1998 && sector <= 2015);
        EXPECT_EQ(fatEntry(img, 0, cluster), onBadTrack ? 0xFF7 : 0) << cluster;
        EXPECT_EQ(fatEntry(img, 1, cluster), fatEntry(img, 0, cluster));
    }
    // Each bad track was tried four times before it was given up.
    EXPECT_EQ(std::count(window.statuses.begin(), window.statuses.end(), "Format : Track : 2 Head : 1"), 4);
    EXPECT_EQ(std::count(window.statuses.begin(), window.statuses.end(), "Format : Track : 2 Head : 0"), 1);
    expectFsckClean();
    std::string why;
    platform::fat12::Status s;
    auto v = platform::fat12::Fat12Volume::mount(faulty, &s, &why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ(v->freeBytes(), v->totalDataBytes() - 36 * 512);
}

TEST_F(FormatFixture, FailuresInTheSystemAreaFailTheFormat) {
    for (std::uint32_t bad : {5u, 20u}) {  // track 0 head 0; a root sector on head 1
        insertBlank(144, {bad});
        auto disk = engine();
        disk->ReadBootSector('A');
        EXPECT_FALSE(disk->FullFormat(144)) << bad;
    }
    insertBlank(144);
    faulty->setWriteProtected(true);
    auto disk = engine();
    disk->ReadBootSector('A');
    EXPECT_FALSE(disk->FullFormat(144));
}

TEST_F(FormatFixture, ProgressReachesTheDialogInOrder) {
    insertBlank(720);
    auto disk = engine();
    disk->ReadBootSector('A');
    window.statuses.clear();
    ASSERT_TRUE(disk->FullFormat(720));
    const auto& s = window.statuses;
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), "Initializing...");
    EXPECT_EQ(s.back(), " ");
    const auto first = std::find(s.begin(), s.end(), "Format : Track : 0 Head : 0");
    const auto last = std::find(s.begin(), s.end(), "Format : Track : 79 Head : 1");
    const auto update = std::find(s.begin(), s.end(), "Updating system areas...");
    ASSERT_NE(first, s.end());
    ASSERT_NE(last, s.end());
    EXPECT_TRUE(first < last && last < update && update != s.end());
    EXPECT_TRUE(std::all_of(window.percents.begin(), window.percents.end(), [](unsigned p) { return p <= 100; }));
    EXPECT_NE(std::find(window.percents.begin(), window.percents.end(), 98u), window.percents.end());
}

TEST_F(FormatFixture, ACancelStopsBetweenTracks) {
    insertBlank(144);
    auto disk = engine();
    disk->ReadBootSector('A');
    window.onStatus = [&](const std::string& text) {
        if (text == "Format : Track : 3 Head : 0") disk->RequestCancel();
    };
    EXPECT_FALSE(disk->FullFormat(144));
    EXPECT_TRUE(disk->wasCancelled());
    const auto img = bytes();
    EXPECT_EQ(img[(3 * 36 + 17) * 512], 0xF6);  // the track under way was finished
    EXPECT_EQ(img[(3 * 36 + 18) * 512], 0x00);  // the next one never started
    EXPECT_EQ(img[0], 0xF6);                     // no boot sector was written
    // A later format starts afresh.
    window.onStatus = nullptr;
    EXPECT_TRUE(disk->FullFormat(144));
    EXPECT_FALSE(disk->wasCancelled());
}

TEST_F(FormatFixture, SerialIsKeptOnReformatAndTheParameterTableRestored) {
    insertBlank(144);
    const ParameterTable before = services->systemParameterTable();
    std::uint32_t serial = 0;
    {
        auto disk = engine();
        disk->ReadBootSector('A');
        ASSERT_TRUE(disk->FullFormat(720));
        EXPECT_EQ(services->systemParameterTable()[4], 9);
        serial = readLe32(bytes().data() + 39);
        ASSERT_TRUE(disk->ReadBootSector('A'));
        ASSERT_TRUE(disk->FullFormat(720));
        EXPECT_EQ(readLe32(bytes().data() + 39), serial);
    }
    EXPECT_EQ(services->systemParameterTable(), before);
}

TEST(BootLoader, ShowsBothMessagesAndEndsWithTheSignature) {
    const auto loader = bootLoader();
    const std::string text(loader.begin(), loader.end());
    EXPECT_NE(text.find("Non system disk or disk error\r\nReplace and press any key\r\n"), std::string::npos);
    EXPECT_EQ(loader[kBootLoaderSize - 2], 0x55);
    EXPECT_EQ(loader[kBootLoaderSize - 1], 0xAA);
    // The jump EB 3C at offset 0 lands on the first instruction.
    EXPECT_EQ(2 + 0x3C, static_cast<int>(kBootLoaderOffset));
    EXPECT_NE(loader[0], 0);
}

}  // namespace
