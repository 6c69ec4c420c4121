// Symbolic link entries: restored as links with their own time, in place of a
// file or a link at their name but never through one; and no later entry of
// an archive reaches outside the target through a link an earlier one made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/entry_times.h"
#include "extract_fixture.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

constexpr std::time_t kLinkTime = 1700000001;

testzip::Member Link(std::string name, std::string target) {
    testzip::Member e = Stored(std::move(name), std::move(target));
    e.host = 3;
    e.external = 0120777u << 16;
    e.extra = engine::CentralTimestampBlock(kLinkTime);
    return e;
}

testzip::Member UnixFolder(std::string name) {
    testzip::Member e = Stored(std::move(name), "");
    e.host = 3;
    e.external = 040755u << 16 | 0x10;
    return e;
}

std::string LinkTarget(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path)) ? fs::read_symlink(path, error).string() : "(no link)";
}

TEST_F(ExtractFixture, LinkEntriesComeBackAsLinks) {
    fs::create_directories(out());
    WriteFile(out() + "/was-a-file", "replaced by a link");
    WriteFile(dir.file("outside.txt"), "outside");
    fs::create_symlink(dir.file("outside.txt"), out() + "/was-a-link");
    OpenArchive({Stored("dir/f.txt", "data"), Link("dir/to-file", "f.txt"), Link("to-dir", "dir"),
                 Link("to-nothing", "../nowhere"), Link("absolute", "/etc"), Link("was-a-file", "dir/f.txt"),
                 Link("was-a-link", "dir/f.txt")});
    zip.OverwriteMode = 0;
    ASSERT_TRUE(ExtractAll());
    const struct {
        const char* name;
        const char* target;
    } links[] = {{"dir/to-file", "f.txt"},      {"to-dir", "dir"},           {"to-nothing", "../nowhere"},
                 {"absolute", "/etc"},          {"was-a-file", "dir/f.txt"}, {"was-a-link", "dir/f.txt"}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(LinkTarget(out() + "/" + l.name), l.target);
        struct stat st {};
        ASSERT_EQ(::lstat((out() + "/" + l.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, kLinkTime);
    }
    EXPECT_EQ(ReadFile(out() + "/dir/to-file"), "data");
    EXPECT_EQ(ReadFile(dir.file("outside.txt")), "outside") << "a link in the way was followed";
    EXPECT_TRUE(TestAll()) << "link entries test as any other";
}

// An archive that plants a link and then an entry below it, or in its place:
// nothing is written outside the target, and the rest goes on.
TEST_F(ExtractFixture, APlantedLinkLeadsNothingOutside) {
    struct Case {
        const char* what;
        std::vector<testzip::Member> entries;
        std::vector<std::string> refused;  // relative to out()
        std::vector<std::string> inTarget;
    };
    const std::string outside = dir.file("outside");
    const Case cases[] = {
        {"a file below a link to a folder outside",
         {Link("evil", outside), Stored("evil/x.txt", "planted"), Stored("fine.txt", "fine")},
         {"evil/x.txt"},
         {"fine.txt"}},
        {"a folder below it", {Link("evil", outside), UnixFolder("evil/sub/")}, {"evil/sub"}, {}},
        {"a link climbing out by a relative path",
         {UnixFolder("a/"), Link("a/up", "../../outside"), Stored("a/up/x.txt", "planted")},
         {"a/up/x.txt"},
         {}},
        {"a link below the link", {Link("evil", outside), Link("evil/inner", "/tmp")}, {"evil/inner"}, {}},
        {"a file in the link's place", {Link("evil", outside + "/victim.txt"), Stored("evil", "own file")}, {},
         {"evil"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out());
        fs::remove_all(outside);
        fs::create_directories(outside);
        WriteFile(outside + "/victim.txt", "untouched");
        OpenArchive(c.entries);
        zip.OverwriteMode = 0;
        for (const auto& refused : c.refused) user.ExpectBox("Error openening : \r\n" + out() + "/" + refused);
        EXPECT_EQ(ExtractAll(), c.refused.empty());
        EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(ReadFile(outside + "/victim.txt"), "untouched");
        for (const auto& name : c.inTarget) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out() + "/" + name)));
    }
}

TEST_F(ExtractFixture, LinksThatCannotBeMadeAreReported) {
    fs::create_directories(out() + "/taken");
    WriteFile(out() + "/taken/keep.txt", "kept");
    OpenArchive({Link("taken", "elsewhere"), Link("too-long", std::string(5000, 'x')), Link("no-target", ""),
                 Link("fine", "target")});
    zip.OverwriteMode = 0;
    for (const char* name : {"taken", "too-long", "no-target"}) user.ExpectBox("Error openening : \r\n" + out() + "/" + name);
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/taken/keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(out() + "/too-long")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out() + "/no-target")));
    EXPECT_EQ(LinkTarget(out() + "/fine"), "target");
}

}  // namespace

namespace {

// A link's target is read for display without a question: stored or deflated;
// empty where it would need a password or its data is damaged; nothing for an
// entry that is no link.
TEST_F(ExtractFixture, LinkTargetsAreReadForDisplayWithoutAQuestion) {
    testzip::Member deflated = Link("deflated", "");
    deflated.method = 8;
    deflated.data = testzip::DeflateStoredBlocks("sub/target.txt");
    deflated.uncompressedSize = 14;
    testzip::Member damaged = Link("damaged", "f.txt");
    damaged.crc = 0x12345678;
    testzip::Member encrypted = Link("encrypted", "xxxxxxxxxxxxf.txt");
    encrypted.flags = 1;
    testzip::Member folder = UnixFolder("dir/");
    OpenArchive({Stored("plain.txt", "data"), Link("stored", "sub/target.txt"), deflated, damaged, encrypted, folder});
    // The builder takes the CRC of the bytes stored; the deflated entry's is that of its target.
    zip.Catalogue[2].Central.crc32 = zip.Catalogue[1].Central.crc32;
    const struct {
        std::size_t index;
        std::optional<std::string> target;
    } cases[] = {{0, std::nullopt}, {1, "sub/target.txt"}, {2, "sub/target.txt"},
                 {3, ""},           {4, ""},                {5, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(zip.EntryLinkTarget(c.index), c.target) << zip.EntryName(c.index);
}

}  // namespace
