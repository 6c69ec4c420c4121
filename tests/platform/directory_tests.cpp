// Making and removing directories through the file layer: host folders, and
// folders of a FAT12 diskette image that mkfs.fat made, checked by fsck.fat.
#include <gtest/gtest.h>
#include <sys/stat.h>


#include "platform/diskette_provider.h"
#include "platform/files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The same steps on both kinds of medium: `root` is the folder they work in.
void MakeFillAndRemove(const std::string& root, const std::string& sep) {
    const std::string dir = root + sep + "NEWDIR";
    EXPECT_TRUE(platform::MakeDirectory(dir));
    EXPECT_TRUE(platform::FileExists(dir));
    EXPECT_FALSE(platform::MakeDirectory(dir));                               // there already
    EXPECT_FALSE(platform::MakeDirectory(root + sep + "NONE" + sep + "SUB"));  // no parent
    const HFILE file = _lcreat(dir + sep + "F.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_FALSE(platform::RemoveDirectory(dir));  // not empty
    EXPECT_FALSE(platform::RemoveDirectory(dir + sep + "F.TXT"));  // a file
    EXPECT_TRUE(platform::DeleteFile(dir + sep + "F.TXT"));
    EXPECT_TRUE(platform::RemoveDirectory(dir));
    EXPECT_FALSE(platform::FileExists(dir));
    EXPECT_FALSE(platform::RemoveDirectory(dir));
}

TEST(Directories, OnTheHost) {
    test_support::ScratchDir scratch;
    MakeFillAndRemove(scratch.path(), "/");
    EXPECT_TRUE(platform::MakeDirectory(scratch.file("a long name")));
    EXPECT_TRUE(IsDirectory(scratch.file("a long name")));
}

TEST(Directories, OnADisketteDrive) {
    test_support::ScratchDir scratch;
    const std::string image = scratch.file("disk.img");
    const auto made = test_support::RunProgram({"mkfs.fat", "-C", image, "1440"}, scratch.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto drives = std::make_shared<platform::DisketteProvider>();
    drives->AddDrive('A', *platform::fat12::DriveMapping::parse(image, nullptr));
    platform::InstallDiskettes(drives);
    MakeFillAndRemove("A:", "\\");
    // 8.3 names only.
    EXPECT_FALSE(platform::MakeDirectory("A:\\A LONG NAME"));
    EXPECT_TRUE(platform::MakeDirectory("A:\\KEPT"));
    platform::InstallDiskettes(nullptr);
    const auto check = test_support::RunProgram({"fsck.fat", "-n", image}, scratch.path());
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const auto listed = test_support::RunProgram({"mdir", "-b", "-i", image, "::"}, scratch.path());
    EXPECT_NE(listed.out.find("KEPT"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("NEWDIR"), std::string::npos) << listed.out;
}

}  // namespace
