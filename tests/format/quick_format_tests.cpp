// Quick format: what ReadBootSector accepts, what the quick format keeps
// (bad clusters, serial) and frees (everything else).
#include <functional>

#include "format_fixture.h"
#include "platform/fat12/file.h"
#include "platform/fat12/volume.h"

using namespace format;
using namespace format_testing;
using platform::fat12::readLe16;
using platform::fat12::readLe32;

namespace {

class QuickFormat : public FormatFixture {
protected:
    // A formatted 720 KB diskette holding files, a directory and bad cluster 50.
    void prepareUsedDiskette() {
        insertBlank(720);
        auto disk = engine();
        disk->ReadBootSector('A');
        disk->SetVolumeLabel("OLD");
        ASSERT_TRUE(disk->FullFormat(720));
        std::string why;
        platform::fat12::Status s;
        auto v = platform::fat12::Fat12Volume::mount(faulty, &s, &why);
        ASSERT_TRUE(v) << why;
        ASSERT_EQ(v->makeDirectory("DIR"), platform::fat12::Status::Ok);
        std::unique_ptr<platform::fat12::Fat12File> f;
        ASSERT_EQ(v->createFile("DIR\\DATA.BIN", &f), platform::fat12::Status::Ok);
        const auto data = testing_support::noiseBytes(200000, 1);
        ASSERT_EQ(f->write(data.data(), data.size()), 200000);
        f.reset();
        v.reset();
        auto img = bytes();
        for (unsigned copy = 0; copy < 2; ++copy)
            platform::fat12::setFat12Entry(img.data() + (1 + copy * 3) * 512, 300, 0xFF7);
        testing_support::writeHostFile(image, img);
        serial_ = readLe32(img.data() + 39);
    }
    std::uint32_t serial_ = 0;
};

TEST_F(QuickFormat, KeepsBadClustersAndFreesTheRest) {
    prepareUsedDiskette();
    auto disk = engine();
    ASSERT_TRUE(disk->ReadBootSector('A'));
    EXPECT_EQ(disk->DiskSize(), 720u);
    disk->SetVolumeLabel("PKBACK# 002");
    ASSERT_TRUE(disk->QuickFormat(720));
    const auto img = bytes();
    for (std::uint32_t n = 2; n < 715; ++n) {
        EXPECT_EQ(fatEntry(img, 0, n), n == 300 ? 0xFF7 : 0) << n;
        EXPECT_EQ(fatEntry(img, 1, n), fatEntry(img, 0, n)) << n;
    }
    EXPECT_EQ(img[1 * 512], 0xF9);
    EXPECT_EQ(readLe32(img.data() + 39), serial_);
    expectFsckClean();
    EXPECT_NE(peerOutput({"mlabel", "-s", "-i", image, "::"}).find("PKBACK# 002"), std::string::npos);
    EXPECT_NE(peerOutput({"mdir", "-i", image, "::"}).find("No files"), std::string::npos);
    EXPECT_EQ(window.statuses.back(), " ");
    EXPECT_NE(std::find(window.statuses.begin(), window.statuses.end(), "Writting FAT ..."), window.statuses.end());
}

TEST_F(QuickFormat, AnotherSizeIsRefusedAndNothingIsWritten) {
    prepareUsedDiskette();
    const auto before = bytes();
    const struct {
        const char* what;
        unsigned size;
        std::function<void(std::vector<std::uint8_t>&)> alter;
    } cases[] = {
        {"1.44 MB asked of a 720 KB diskette", 144, [](auto&) {}},
        {"720 KB media byte but other root size", 720, [](auto& b) { b[17] = 64; }},
        {"720 KB media byte but other total", 720, [](auto& b) { platform::fat12::writeLe16(b.data() + 19, 1400); }},
    };
    for (const auto& c : cases) {
        auto img = before;
        c.alter(img);
        testing_support::writeHostFile(image, img);
        boxes.clear();
        auto disk = engine();
        ASSERT_TRUE(disk->ReadBootSector('A')) << c.what;
        EXPECT_FALSE(disk->QuickFormat(c.size)) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, "Unable quick format, different sizes !");
        EXPECT_EQ(boxes[0].caption, "QueltFormat Ver 1.0");
        EXPECT_EQ(bytes(), img) << c.what;
    }
}

TEST_F(QuickFormat, UnusableDiskettesOfferOnlyTheFullFormat) {
    prepareUsedDiskette();
    const auto good = bytes();
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> alter;
        platform::fat12::BadSectorMap bad;
    } cases[] = {
        {"zeroed boot sector", [](auto& b) { std::fill(b.begin(), b.begin() + 512, 0); }, {}},
        {"1024-byte sectors", [](auto& b) { platform::fat12::writeLe16(b.data() + 11, 1024); }, {}},
        {"4 sectors per cluster", [](auto& b) { b[13] = 4; }, {}},
        {"one FAT", [](auto& b) { b[16] = 1; }, {}},
        {"hard disk media byte", [](auto& b) { b[21] = 0xF8; }, {}},
        {"FAT of 21 sectors", [](auto& b) { platform::fat12::writeLe16(b.data() + 22, 21); }, {}},
        {"unreadable boot sector", [](auto&) {}, {0}},
        {"unreadable FAT sector", [](auto&) {}, {2}},
    };
    for (const auto& c : cases) {
        auto img = good;
        c.alter(img);
        testing_support::writeHostFile(image, img);
        faulty->badSectors() = c.bad;
        window.statuses.clear();
        auto disk = engine();
        EXPECT_FALSE(disk->ReadBootSector('A')) << c.what;
        EXPECT_EQ(window.statuses.front(), "Reading Boot Sector...") << c.what;
        EXPECT_EQ(window.statuses.back(), " ") << c.what;
        EXPECT_FALSE(disk->QuickFormat(720)) << c.what;
    }
    faulty->badSectors().clear();
    auto disk = engine();
    disk->ReadBootSector('A');
    EXPECT_FALSE(disk->ReadBootSector('1'));
    EXPECT_FALSE(disk->ReadBootSector('C'));  // no such drive
    EXPECT_EQ(disk->DriveCapacity(), 0u);
}

TEST_F(QuickFormat, WriteProtectionFailsIt) {
    prepareUsedDiskette();
    const auto before = bytes();
    auto disk = engine();
    ASSERT_TRUE(disk->ReadBootSector('A'));
    faulty->setWriteProtected(true);
    EXPECT_FALSE(disk->QuickFormat(720));
    EXPECT_EQ(bytes(), before);
}

}  // namespace

namespace {

TEST_F(QuickFormat, ADisketteMadeByMkfsQuickFormats) {
    insertBlank(144);
    ASSERT_EQ(testing_support::runPeer({"mkfs.fat", "-n", "PEER", image}).exitCode, 0);
    testing_support::writeHostFile(scratch.file("f"), testing_support::noiseBytes(50000, 2));
    ASSERT_EQ(testing_support::runPeer({"mcopy", "-i", image, scratch.file("f"), "::F.BIN"}).exitCode, 0);
    auto disk = engine();
    ASSERT_TRUE(disk->ReadBootSector('A'));
    EXPECT_EQ(disk->DiskSize(), 144u);
    disk->SetVolumeLabel("PKBACK# 003");
    ASSERT_TRUE(disk->QuickFormat(144));
    expectFsckClean();
    const auto listing = peerOutput({"mdir", "-i", image, "::"});
    EXPECT_NE(listing.find("is PKBACK# 003"), std::string::npos) << listing;
    EXPECT_NE(listing.find("No files"), std::string::npos) << listing;
}

}  // namespace
