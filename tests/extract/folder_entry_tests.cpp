// Folder entries become folders with their times (and, for entries made on
// Unix, their modes), whether they end in "/" or are marked by attribute only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "extract_fixture.h"
#include "platform/dostime.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

// The MS-DOS date packs the year since 1980 from bit 9, the month from bit 5 and the day in the
// low five bits, so 21 stands for 2001.
constexpr std::uint16_t kDate2001 = (21 << 9) | (3 << 5) | 4;  // 2001-03-04
constexpr std::uint16_t kTime1230 = (12 << 11) | (30 << 5);    // 12:30:00

// An entry without data; the name is used as given, so each caller decides whether it ends in "/".
// All such entries share one date and time, which lets a single stamp check them.
testzip::Member Folder(std::string name, std::uint8_t host, std::uint32_t attributes) {
    testzip::Member e = Stored(std::move(name), "");
    e.host = host;
    e.external = attributes;
    e.date = kDate2001;
    e.time = kTime1230;
    return e;
}

// lstat looks at the path itself, so a link there is not mistaken for the folder behind it. On
// failure the test is marked failed and a zeroed struct comes back.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(ExtractFixture, FolderEntriesBecomeFoldersWithTheirTimesAndModes) {
    const std::time_t stamp = *platform::DosToUnix({kDate2001, kTime1230});
    // The high 16 bits of the attributes carry the Unix mode and the low byte the MS-DOS
    // attributes, where 0x10 means folder.
    OpenArchive({
        Folder("empty/", 0, 0x10),
        Folder("unix/", 3, (040700u << 16) | 0x10),
        Folder("unix/special/", 3, (043777u << 16) | 0x10),  // setgid and sticky asked for
        Stored("unix/special/f.txt", "written after its folder"),
        Folder("DOSDIR", 0, 0x10),  // MS-DOS: no "/", only the attribute
        Stored("DOSDIR/FILE.TXT", "in a DOS folder"),
        Folder("typed", 3, 040755u << 16),  // Unix: the mode says folder
        Folder("a/b/c/", 0, 0x10),
    });
    ASSERT_TRUE(ExtractAll());
    EXPECT_EQ(FilesBelow(out(), true),
              (std::vector<std::string>{"DOSDIR/", "DOSDIR/FILE.TXT", "a/", "a/b/", "a/b/c/", "empty/", "typed/",
                                        "unix/", "unix/special/", "unix/special/f.txt"}));
    EXPECT_EQ(ReadFile(out() + "/DOSDIR/FILE.TXT"), "in a DOS folder");
    // Writing f.txt or making unix/special changes the time of the folder around it, so these hold
    // only if times are set after the contents are in place.
    for (const char* folder : {"empty", "unix", "unix/special", "DOSDIR", "typed", "a/b/c"})
        EXPECT_EQ(StatOf(out() + "/" + folder).st_mtime, stamp) << folder;
    // The mask drops the type bits but keeps setuid, setgid and sticky. For unix/special, 03777
    // was asked for and 0777 is expected, so the two special bits must be gone.
    EXPECT_EQ(StatOf(out() + "/unix").st_mode & 07777, 0700u);
    EXPECT_EQ(StatOf(out() + "/unix/special").st_mode & 07777, 0777u);
    EXPECT_EQ(StatOf(out() + "/typed").st_mode & 07777, 0755u);
    // Folders without an entry of their own are only made on the way.
    EXPECT_NE(StatOf(out() + "/a/b").st_mtime, stamp);
}

TEST_F(ExtractFixture, EntriesWithDataOrAFileModeAreFilesWhateverTheirAttribute) {
    testzip::Member data = Stored("DATA", "a file with the folder bit");
    data.external = 0x10;
    // 0100644 is a regular file's mode. The entry has no data, so only the mode tells it from a
    // folder marked 0x10.
    testzip::Member mode = Folder("MODE", 3, (0100644u << 16) | 0x10);
    OpenArchive({data, mode});
    ASSERT_TRUE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/DATA"), "a file with the folder bit");
    EXPECT_TRUE(fs::is_regular_file(out() + "/MODE"));
    EXPECT_EQ(fs::file_size(out() + "/MODE"), 0u);
}

TEST_F(ExtractFixture, FoldersAreNeitherMadeWhenTestingNorStampedWhenChosen) {
    OpenArchive({Folder("docs/", 0, 0x10), Folder("docs/inner/", 0, 0x10), Stored("docs/x.txt", "x")});
    EXPECT_TRUE(TestAll());
    EXPECT_FALSE(fs::exists(out()));
    // Level 2 puts the contents of docs straight into the target, which keeps its time.
    fs::create_directories(out());
    const std::time_t before = StatOf(out()).st_mtime;
    std::string password;
    ASSERT_TRUE(zip.ExtractMatching(nullptr, out(), "docs\\", "*.*", 2, password, 255));
    EXPECT_EQ(FilesBelow(out(), true), (std::vector<std::string>{"inner/", "x.txt"}));
    // The entry docs/ maps to the target itself here, and its 2001 time must not be put on a
    // folder the user chose.
    EXPECT_NE(StatOf(out()).st_mtime, *platform::DosToUnix({kDate2001, kTime1230}));
    EXPECT_GE(StatOf(out()).st_mtime, before);
}

TEST_F(ExtractFixture, AFolderEntryGivenAloneGoesIntoTheTargetUnderItsTitle) {
    // As the window hands over a single selected entry: no root, the target as chosen.
    OpenArchive({Folder("a/empty/", 0, 0x10), Folder("DOSDIR", 0, 0x10)});
    fs::create_directories(out());
    std::string password;
    engine::ExtractWorkList list{{out(), 0, ""}, {out(), 1, ""}};
    ASSERT_TRUE(zip.ExtractList(nullptr, list, password, 255, false));
    EXPECT_EQ(FilesBelow(out(), true), (std::vector<std::string>{"DOSDIR/", "empty/"}));
    EXPECT_EQ(StatOf(out() + "/empty").st_mtime, *platform::DosToUnix({kDate2001, kTime1230}));
}

// A refused folder makes the whole run return false, yet the entries after it are still extracted,
// as fine/ shows.
TEST_F(ExtractFixture, AFolderCannotReplaceAFileNorLeaveTheTarget) {
    fs::create_directories(out());
    WriteFile(out() + "/taken", "a file");
    fs::create_directories(dir.file("elsewhere"));
    fs::create_directory_symlink(dir.file("elsewhere"), out() + "/link");
    OpenArchive({Folder("taken/", 0, 0x10), Folder("link/planted/", 0, 0x10), Folder("fine/", 0, 0x10)});
    user.ExpectBox("Error openening : \r\n" + out() + "/taken");
    user.ExpectBox("Error openening : \r\n" + out() + "/link/planted");
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/taken"), "a file");
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
    EXPECT_TRUE(fs::is_directory(out() + "/fine"));
}

}  // namespace
