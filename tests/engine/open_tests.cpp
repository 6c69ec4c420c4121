#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/zip_file.h"
#include "platform/files.h"
#include "archive_fixture.h"

namespace {

using engine::TZipFile;
using testzip::Build;
using testzip::Member;

class OpenTest : public ::testing::Test {
protected:
    testzip::TempDir dir_;
    testzip::User user_;
    TZipFile zip_;
};

TEST_F(OpenTest, ReadsTheCatalogueInCentralDirectoryOrder) {
    auto members = testzip::ThreeMembers();
    members[0].host = 10;
    ASSERT_TRUE(zip_.Open(dir_.Write("three.zip", Build(members).bytes)));
    EXPECT_TRUE(zip_.IsOpen);
    EXPECT_TRUE(zip_.CatalogueValid);
    EXPECT_FALSE(zip_.Spanned);
    EXPECT_FALSE(zip_.IsSfx);
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(0), "README.TXT");
    EXPECT_EQ(zip_.EntryName(1), "DOCS\\READ.ME");
    EXPECT_EQ(zip_.Catalogue[1].StoredName(), "DOCS/READ.ME");
    EXPECT_EQ(zip_.EntryTitle(2), "");
    EXPECT_EQ(zip_.OsType, 10) << "taken from the first entry";
    EXPECT_EQ(zip_.EndRecord.entriesOnThisDisk, 3);
    zip_.Close();
    EXPECT_FALSE(zip_.IsOpen);
    EXPECT_EQ(zip_.Count(), 0u);
    EXPECT_EQ(platform::OpenHandleCount(), 0u) << "no handle left open";
}

TEST_F(OpenTest, CommentOfFortyThousandBytes) {
    std::string comment(40000, 'c');
    ASSERT_TRUE(zip_.Open(dir_.Write("long.zip", Build(testzip::ThreeMembers(), comment).bytes)));
    EXPECT_EQ(zip_.Count(), 3u);
    ASSERT_NE(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(zip_.ArchiveComment()->size(), 40000u);
    EXPECT_EQ(zip_.EndRecord.commentLength, 40000);
}

TEST_F(OpenTest, SignatureAcrossTheWindowSeamIsFound) {
    // Place the end record so its signature straddles the first window's start.
    auto base = Build({{"A", "a"}});
    for (std::size_t shift : {31998u, 31999u, 32000u, 32001u}) {
        std::string comment(shift - 22 + 2, 'x');
        auto b = Build({{"A", "a"}}, comment.substr(0, std::min<std::size_t>(comment.size(), 65535)));
        ASSERT_TRUE(zip_.Open(dir_.Write("seam.zip", b.bytes))) << shift;
        EXPECT_EQ(zip_.Count(), 1u) << shift;
    }
}

TEST_F(OpenTest, TheLaterOfTwoEndRecordsWins) {
    auto b = Build(testzip::ThreeMembers());
    std::string end = b.bytes.substr(b.endOffset, 22);
    testzip::PutLe16(end, 8, 1);  // a second record that owns only the first entry
    testzip::PutLe16(end, 10, 1);
    ASSERT_TRUE(zip_.Open(dir_.Write("two.zip", b.bytes + end)));
    EXPECT_EQ(zip_.Count(), 1u);
    EXPECT_TRUE(zip_.CatalogueValid);
}

TEST_F(OpenTest, DamagedThirdCentralHeaderKeepsTwoEntries) {
    auto b = Build({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}});
    b.bytes[b.centralHeaders[2] + 2] = 'X';
    user_.ExpectBox(
        "Zip Central Header Not Found !\r\n\r\n2 Files found !\r\n\r\nEnd file header reports 4 Files in zip !"
        "\r\n\r\nUse rebuild using local information menu item to repair !");
    EXPECT_TRUE(zip_.Open(dir_.Write("damaged.zip", b.bytes)));
    EXPECT_TRUE(zip_.IsOpen);
    EXPECT_FALSE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 2u);
    EXPECT_EQ(zip_.EntryName(1), "B");
    ASSERT_EQ(user_.Boxes().size(), 1u);
    EXPECT_EQ(user_.Boxes()[0].caption, "Dromik Ver 1.2");
    EXPECT_EQ(user_.Boxes()[0].owner, nullptr) << "through the application object";
    EXPECT_EQ(platform::OpenHandleCount(), 0u);
}

TEST_F(OpenTest, SelfExtractingArchiveFindsItsStub) {
    std::string stub = "MZ" + std::string(998, '\x90');
    auto b = Build(testzip::ThreeMembers(), "", stub);
    ASSERT_TRUE(zip_.Open(dir_.Write("ARCHIVE.EXE", b.bytes)));
    EXPECT_TRUE(zip_.IsSfx);
    EXPECT_EQ(zip_.SfxLength, 1000u);
    EXPECT_EQ(zip_.Count(), 3u);

    auto empty = Build({}, "", stub);
    ASSERT_TRUE(zip_.Open(dir_.Write("empty.exe", empty.bytes)));
    EXPECT_TRUE(zip_.IsSfx) << "the test ignores case";
    EXPECT_EQ(zip_.SfxLength, 1000u) << "an empty one uses the central directory offset";
    EXPECT_EQ(zip_.Count(), 0u);
}

TEST_F(OpenTest, ThisDiskThreeOpensAsSpanned) {
    auto b = Build({{"A", "a"}}, "", "", 3, 3);
    ASSERT_TRUE(zip_.Open(dir_.Write("span.zip", b.bytes)));
    EXPECT_TRUE(zip_.Spanned);
    EXPECT_EQ(zip_.CurrentDisk, 3);
    EXPECT_EQ(zip_.Count(), 1u);
}

// Off a diskette drive the disks of a set are the pieces of a split archive
// beside it (span.z01, span.z02, ...): the directory is read from its piece,
// and one that is missing is named; nothing is asked.
TEST_F(OpenTest, CentralDirectoryInAnotherPieceIsReadFromIt) {
    auto b = Build({{"A", "a"}}, "", "", 3, 1);
    std::string path = dir_.Write("span.zip", b.bytes);
    user_.ExpectBox("Piece of the split archive not found : " + dir_.Path() + "/span.z02 !");
    EXPECT_TRUE(zip_.Open(path));
    EXPECT_FALSE(zip_.IsOpen) << "with nothing loaded";
    EXPECT_TRUE(user_.Diskettes().empty());

    dir_.Write("span.z02", b.bytes);
    EXPECT_TRUE(zip_.Open(path));
    EXPECT_TRUE(zip_.IsOpen);
    EXPECT_TRUE(zip_.Split);
    EXPECT_EQ(zip_.CurrentDisk, 1);
    EXPECT_EQ(zip_.Count(), 1u);
}

TEST_F(OpenTest, MissingEndRecordAndMissingFile) {
    const char* message = "Invalid zip, \"EndOfZip Marker\" not found !";
    ASSERT_TRUE(zip_.Open(dir_.Write("good.zip", Build({{"A", "a"}}).bytes)));
    user_.ExpectBox(message);
    EXPECT_FALSE(zip_.Open(dir_.Write("bad.zip", std::string(5000, 'z'))));
    EXPECT_FALSE(zip_.IsOpen) << "the previous archive is closed";
    user_.ExpectBox(message);
    EXPECT_FALSE(zip_.Open(dir_.Path() + "/missing.zip"));
    EXPECT_EQ(user_.Boxes().back().icon, MB_ICONSTOP);
}

TEST_F(OpenTest, CreateNewWritesTheBareEndRecord) {
    std::string path = dir_.Path() + "/new.zip";
    ASSERT_TRUE(zip_.CreateNew(path));
    EXPECT_TRUE(zip_.IsOpen);
    EXPECT_TRUE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 0u);
    std::string bytes = dir_.Read("new.zip");
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.Count(), 0u);

    EXPECT_FALSE(zip_.CreateNew(dir_.Path() + "/NEW.EXE"));
    struct stat st {};
    EXPECT_NE(::stat((dir_.Path() + "/NEW.EXE").c_str(), &st), 0) << "nothing created";
}

TEST_F(OpenTest, WriteEmptyEndRecordToAnOpenHandle) {
    std::string path = dir_.Path() + "/one.zip";
    HFILE f = _lcreat(path, 0);
    zip_.WriteEmptyEndRecord(f);
    _lclose(f);
    EXPECT_EQ(dir_.Read("one.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(OpenTest, NamesLongerThan255BytesAreKeptWhole) {
    std::string longName = std::string(150, 'd') + "/" + std::string(149, 'f');
    std::string twin = std::string(150, 'd') + "/" + std::string(149, 'f') + "2";
    ASSERT_TRUE(zip_.Open(dir_.Write("long.zip", Build({{longName, "x"}, {twin, "z"}, {"B", "y"}}).bytes)));
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(0), std::string(150, 'd') + "\\" + std::string(149, 'f'));
    EXPECT_NE(zip_.EntryName(0), zip_.EntryName(1)) << "names that differ past byte 255 stay apart";
    EXPECT_EQ(zip_.Catalogue[0].StoredName(), longName);
    EXPECT_EQ(zip_.Catalogue[0].Central.nameLength, 300);
    EXPECT_EQ(zip_.EntryName(2), "B") << "the next header is read from the right place";
}

}  // namespace
