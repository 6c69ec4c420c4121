#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fat12/drive_mapping.h"
#include "scratch_dir.h"

using namespace platform::fat12;
using testing_support::ScratchDir;

namespace {

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

off_t sizeOf(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(DriveMapping, KindsAndImagePaths) {
    const struct {
        const char* text;
        MediumKind kind;
        unsigned n;
        const char* path;
    } cases[] = {
        {"/dev/fd0", MediumKind::BlockDevice, 1, "/dev/fd0"},
        {"/no/such/dir/disk.img", MediumKind::Image, 7, "/no/such/dir/disk.img"},
        {"/x/disk%03d.img", MediumKind::ImageSet, 7, "/x/disk007.img"},
        {"/x/disk%d.img", MediumKind::ImageSet, 12, "/x/disk12.img"},
        {"/x/disk%3d.img", MediumKind::ImageSet, 5, "/x/disk  5.img"},
        {"/x/100%%-%02d.img", MediumKind::ImageSet, 3, "/x/100%-03.img"},
        {"/x/100%%.img", MediumKind::Image, 3, "/x/100%.img"},
    };
    for (const auto& c : cases) {
        const auto m = DriveMapping::parse(c.text, nullptr);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->kind(), c.kind) << c.text;
        EXPECT_EQ(m->imagePath(c.n), c.path) << c.text;
    }
}

TEST(DriveMapping, RefusesPatternsThatAreNotOneNumber) {
    for (const char* bad : {"", "/x/%s.img", "/x/%d-%d.img", "/x/%x.img", "/x/%n", "/x/%", "/x/%-3d"}) {
        std::string why;
        EXPECT_FALSE(DriveMapping::parse(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(DisketteDrive, StartsOnTheHighestImageThatExists) {
    ScratchDir dir;
    const std::string pattern = dir.file("disk%03d.img");
    {
        DisketteDrive empty('A', *DriveMapping::parse(pattern, nullptr));
        EXPECT_EQ(empty.currentImage(), 1u);
    }
    testing_support::writeHostFile(dir.file("disk001.img"), std::vector<std::uint8_t>(1474560));
    testing_support::writeHostFile(dir.file("disk003.img"), std::vector<std::uint8_t>(1474560));
    DisketteDrive drive('A', *DriveMapping::parse(pattern, nullptr));
    EXPECT_EQ(drive.currentImage(), 3u);
    EXPECT_EQ(drive.currentPath(), dir.file("disk003.img"));
}

TEST(DisketteDrive, PlacingAnImageForWritingCreatesABlankOneOfTheDriveSize) {
    ScratchDir dir;
    testing_support::writeHostFile(dir.file("d1.img"), std::vector<std::uint8_t>(737280, 0x11));
    DisketteDrive drive('A', *DriveMapping::parse(dir.file("d%d.img"), nullptr));
    ASSERT_EQ(drive.sizeCode(), 720u);

    // Reading: a missing image stays missing and the drive reports no medium.
    std::string why;
    ASSERT_TRUE(drive.placeImage(2, false, &why));
    EXPECT_FALSE(exists(dir.file("d2.img")));
    EXPECT_EQ(drive.openMedium(&why), nullptr);
    EXPECT_NE(why.find("no diskette"), std::string::npos);

    ASSERT_TRUE(drive.placeImage(2, true, &why)) << why;
    EXPECT_EQ(sizeOf(dir.file("d2.img")), 737280);
    auto medium = drive.openMedium(&why);
    ASSERT_TRUE(medium) << why;
    std::uint8_t sector[512];
    ASSERT_TRUE(medium->readSector(0, sector));
    EXPECT_EQ(sector[0], 0);  // unformatted

    // A blank made for a format has the format's size, not the drive's.
    ASSERT_TRUE(drive.placeImage(3, true, &why, 360)) << why;
    EXPECT_EQ(sizeOf(dir.file("d3.img")), 368640);

    // An image that exists is used as it is, never recreated.
    ASSERT_TRUE(drive.placeImage(1, true, &why, 360));
    EXPECT_EQ(sizeOf(dir.file("d1.img")), 737280);
    EXPECT_EQ(testing_support::readHostFile(dir.file("d1.img"))[0], 0x11);
    EXPECT_FALSE(drive.placeImage(0, true, &why));
}

TEST(DisketteDrive, ABlankImageIsNeverCreatedThroughALink) {
    ScratchDir dir;
    const std::string target = dir.file("elsewhere");
    ASSERT_EQ(::symlink(target.c_str(), dir.file("d1.img").c_str()), 0);
    DisketteDrive drive('A', *DriveMapping::parse(dir.file("d%d.img"), nullptr));
    std::string why;
    // The dangling link counts as absent for the search but is not followed.
    EXPECT_FALSE(drive.placeImage(1, true, &why));
    EXPECT_FALSE(exists(target));
}

TEST(DisketteDrive, PickedFileReplacesTheNumberedImage) {
    ScratchDir dir;
    testing_support::writeHostFile(dir.file("other.img"), std::vector<std::uint8_t>(368640));
    DisketteDrive drive('B', *DriveMapping::parse(dir.file("d%d.img"), nullptr), 122);
    EXPECT_EQ(drive.sizeCode(), 122u);
    drive.placeFile(dir.file("other.img"));
    EXPECT_EQ(drive.currentPath(), dir.file("other.img"));
    EXPECT_EQ(drive.sizeCode(), 360u);
}

}  // namespace
