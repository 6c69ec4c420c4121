// How extracted files reach the target: never onto the archive being read,
// never through a link to somewhere else, never a partial file under a good
// file's name; an entry that cannot be written is reported and the rest goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "engine/output_file.h"
#include "engine/safe_target.h"
#include "extract_fixture.h"
#include "platform/file_faults.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(ExtractFixture, TheArchiveItselfIsNeverWrittenOver) {
    // The archive lies in the target, under its own name and under a hard link.
    fs::create_directories(out());
    const std::string archive = out() + "/a.zip";
    WriteFile(archive, testzip::Build({Stored("a.zip", "not an archive"), Stored("copy.zip", "nor this"),
                                       Stored("other.txt", "other")})
                           .bytes);
    fs::create_hard_link(archive, out() + "/copy.zip");
    const std::string before = ReadFile(archive);
    ASSERT_TRUE(zip.Open(archive));
    zip.OverwriteMode = 0;
    user.ExpectBox("Not extracted : \r\n" + archive + "\r\n\r\nThis file is the archive being read !");
    user.ExpectBox("Not extracted : \r\n" + out() + "/copy.zip\r\n\r\nThis file is the archive being read !");
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(ReadFile(out() + "/other.txt"), "other");
    EXPECT_TRUE(zip.Open(archive));
    EXPECT_EQ(zip.Count(), 3u);
}

TEST_F(ExtractFixture, NoChangeReachesAFileOutsideThroughALink) {
    // A symlinked folder and a hard link in the target, both to files outside.
    fs::create_directories(out());
    fs::create_directories(dir.file("outside"));
    WriteFile(dir.file("outside/ro.txt"), "outside, read-only");
    fs::permissions(dir.file("outside/ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory_symlink(dir.file("outside"), out() + "/link");
    WriteFile(dir.file("outside/shared.txt"), "outside, linked");
    fs::create_hard_link(dir.file("outside/shared.txt"), out() + "/shared.txt");
    const mode_t sharedMode = ModeOf(dir.file("outside/shared.txt"));

    testzip::Member readOnly = Stored("link/ro.txt", "new");
    readOnly.external = 0x21;
    testzip::Member unixMode = Stored("shared.txt", "new content");
    unixMode.host = 3;
    unixMode.external = 0100600u << 16;
    OpenArchive({readOnly, unixMode});
    zip.OverwriteMode = 0;
    user.ExpectBox("Error openening : \r\n" + out() + "/link/ro.txt");
    EXPECT_FALSE(ExtractAll());

    EXPECT_EQ(ModeOf(dir.file("outside/ro.txt")), 0444u);
    EXPECT_EQ(ReadFile(dir.file("outside/ro.txt")), "outside, read-only");
    EXPECT_EQ(ReadFile(dir.file("outside/shared.txt")), "outside, linked");
    EXPECT_EQ(ModeOf(dir.file("outside/shared.txt")), sharedMode);
    // The target's name now holds a file of its own.
    EXPECT_EQ(ReadFile(out() + "/shared.txt"), "new content");
    EXPECT_EQ(ModeOf(out() + "/shared.txt"), 0600u);
    EXPECT_EQ(fs::hard_link_count(dir.file("outside/shared.txt")), 1u);
}

TEST_F(ExtractFixture, AnEntryThatCannotBeWrittenDoesNotStopTheOthers) {
    fs::create_directories(out() + "/taken");
    fs::create_directories(dir.file("elsewhere"));
    fs::create_directory_symlink(dir.file("elsewhere"), out() + "/link");
    ::mkfifo((out() + "/pipe").c_str(), 0600);
    OpenArchive({Stored(std::string("nul\0name.txt", 12), "n"), Stored("clash", "file"), Stored("clash/in.txt", "i"),
                 Stored("taken", "a folder is there"), Stored("link/x.txt", "x"), Stored("pipe", "p"),
                 Stored("good.txt", "good")});
    zip.OverwriteMode = 0;
    user.ExpectBox("Name cut at its NUL byte : \r\nnul\\0name.txt\r\n\r\nExtracted as : " + out() + "/nul !");
    user.ExpectBox("Error openening : \r\n" + out() + "/clash/in.txt");
    user.ExpectBox("Error openening : \r\n" + out() + "/taken");
    user.ExpectBox("Error openening : \r\n" + out() + "/link/x.txt");
    user.ExpectBox("Error openening : \r\n" + out() + "/pipe");
    // The command fails at the end, after everything else was written.
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/clash"), "file");
    EXPECT_EQ(ReadFile(out() + "/good.txt"), "good");
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
    EXPECT_TRUE(fs::is_fifo(out() + "/pipe"));
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"clash", "good.txt", "nul"}));
}

TEST_F(ExtractFixture, LongNamesComeOutWholeAndOnlyAPartTooLongForAFolderIsRefused) {
    const std::string part(100, 'p');
    const std::string deep = part + "/" + part + "/" + part + "/" + part + "/" + part + "/" + std::string(95, 'f');
    const std::string widest(255, 'w');
    const std::string tooLong(256, 'l');
    OpenArchive({Stored(deep, "deep"), Stored(deep + "2", "twin"), Stored(widest, "widest"),
                 Stored("d/" + tooLong + "/in.txt", "never"), Stored(tooLong + "/", ""), Stored(tooLong, "never"),
                 Stored("after.txt", "after")});
    user.ExpectBox("Not extracted : \r\nd/" + tooLong +
                   "/in.txt\r\n\r\nA part of this name is longer than the 255 bytes a file name can have here !");
    user.ExpectBox("Not extracted : \r\n" + tooLong +
                   "/\r\n\r\nA part of this name is longer than the 255 bytes a file name can have here !");
    user.ExpectBox("Not extracted : \r\n" + tooLong +
                   "\r\n\r\nA part of this name is longer than the 255 bytes a file name can have here !");
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/" + deep), "deep");
    EXPECT_EQ(ReadFile(out() + "/" + deep + "2"), "twin");
    EXPECT_EQ(ReadFile(out() + "/" + widest), "widest");
    EXPECT_EQ(ReadFile(out() + "/after.txt"), "after");
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"after.txt", deep, deep + "2", widest}));
    EXPECT_FALSE(fs::exists(out() + "/d")) << "nothing is made for a refused entry";
}

TEST_F(ExtractFixture, AFullTargetKeepsTheOldFileAndLeavesNoPartOfTheNewOne) {
    fs::create_directories(out());
    WriteFile(out() + "/w.txt", "the good old file");
    OpenArchive({Stored("w.txt", std::string(40000, 'w')), Stored("next.txt", "never written")});
    zip.OverwriteMode = 0;
    platform::faults::ScopedFaults faults;
    platform::faults::ShortWriteAt(2, 10);  // the second (last) block of w.txt
    user.ExpectBox("Error writing : \r\n" + out() + "/w.txt\r\n\r\nThe target disk is full !");
    EXPECT_FALSE(ExtractAll());
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
    EXPECT_EQ(ReadFile(out() + "/w.txt"), "the good old file");
    // Nothing else: no partial file under any name, no empty next file.
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"w.txt"}));
}

// A small file's data is gathered in memory and written under its name at the
// end; a large one goes into an unnamed file linked under its name at the end.
constexpr std::size_t kSmallFile = 1000, kLargeFile = 200000;

TEST_F(ExtractFixture, NoNameAppearsBeforeTheFileIsComplete) {
    fs::create_directories(out());
    const int probe = ::open(out().c_str(), O_TMPFILE | O_RDWR, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files on this file system";
    ::close(probe);
    for (std::size_t size : {kSmallFile, kLargeFile}) {
        SCOPED_TRACE(size);
        fs::remove_all(out());
        // A kill at any moment of the write would leave what the folder holds then.
        OpenArchive({Stored("file.bin", std::string(size, 'b'))});
        std::vector<std::vector<std::string>> seen;
        zip.OnProgress = [&](engine::TZipFile*, std::uint16_t) { seen.push_back(FilesBelow(out())); };
        ASSERT_TRUE(ExtractAll());
        // Progress comes at the start, after every block written, and once at the end.
        ASSERT_GE(seen.size(), 3u);
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], std::vector<std::string>{}) << i;
        EXPECT_EQ(seen.back(), std::vector<std::string>{"file.bin"});
        EXPECT_EQ(ReadFile(out() + "/file.bin"), std::string(size, 'b'));
    }
}

TEST_F(ExtractFixture, ALinkPutAtTheNameWhileTheEntryExpandsIsReplacedNotFollowed) {
    fs::create_directories(dir.file("outside"));
    for (std::size_t size : {kSmallFile, kLargeFile}) {
        SCOPED_TRACE(size);
        fs::remove_all(out());
        fs::create_directories(out());
        WriteFile(dir.file("outside/victim.txt"), "outside");
        OpenArchive({Stored("late.txt", std::string(size, 'n'))});
        // Nothing stands at the name when it is looked at; a link comes while the data is expanded.
        zip.OnProgress = [&](engine::TZipFile*, std::uint16_t) {
            if (!fs::is_symlink(out() + "/late.txt") && !fs::exists(out() + "/late.txt"))
                fs::create_symlink(dir.file("outside/victim.txt"), out() + "/late.txt");
        };
        EXPECT_TRUE(ExtractAll());
        EXPECT_EQ(ReadFile(dir.file("outside/victim.txt")), "outside");
        EXPECT_FALSE(fs::is_symlink(out() + "/late.txt"));
        EXPECT_EQ(ReadFile(out() + "/late.txt"), std::string(size, 'n'));
        EXPECT_EQ(FilesBelow(out()), std::vector<std::string>{"late.txt"});
    }
}

// Files larger than a limit cannot be written (RLIMIT_FSIZE, no privilege needed).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit saved_{};
    void (*oldSignal_)(int);
};

TEST_F(ExtractFixture, AFileThatCannotBeWrittenWholeLeavesNothingUnderItsName) {
    for (std::size_t size : {kSmallFile, kLargeFile}) {
        SCOPED_TRACE(size);
        fs::remove_all(out());
        OpenArchive({Stored("big.txt", std::string(size, 'x')), Stored("small.txt", "fits")});
        user.ExpectBox("Error writing : \r\n" + out() + "/big.txt\r\n\r\nThe file is too large for the target !");
        bool extracted = true;
        {
            FileSizeLimit limit(100);
            extracted = ExtractAll();
        }
        EXPECT_FALSE(extracted);
        EXPECT_EQ(FilesBelow(out()), std::vector<std::string>{"small.txt"});
        EXPECT_EQ(ReadFile(out() + "/small.txt"), "fits");
    }
}

TEST(OutputFileTest, AGatheredFileThatGrowsPastTheLimitGoesOnIntoAFileOfItsOwn) {
    test_support::ScratchDir dir;
    const std::string root = dir.file("out");
    const std::string data(engine::OutputFile::kGatheredLimit + 5000, 'g');
    engine::OutputFile file;
    ASSERT_TRUE(file.Create(root, root + "/grown.bin", std::nullopt, 10));
    for (std::size_t at = 0; at < data.size(); at += 1000) {
        const long piece = static_cast<long>(std::min<std::size_t>(1000, data.size() - at));
        ASSERT_EQ(_hwrite(file.Handle(), data.data() + at, piece), piece);
    }
    ASSERT_TRUE(file.Commit(nullptr));
    EXPECT_EQ(ReadFile(root + "/grown.bin"), data);
    EXPECT_EQ(FilesBelow(root), std::vector<std::string>{"grown.bin"});
}

TEST_F(ExtractFixture, ReplacedFilesTakeTheEntrysModeEvenWhenTheOldOneWasReadOnly) {
    fs::create_directories(out());
    WriteFile(out() + "/tool.sh", "old");
    fs::permissions(out() + "/tool.sh", fs::perms::owner_read);
    testzip::Member tool = Stored("tool.sh", "#!/bin/sh\n");
    tool.host = 3;
    tool.external = 0104755u << 16;  // setuid is never granted
    OpenArchive({tool});
    zip.OverwriteMode = 0;
    EXPECT_TRUE(ExtractAll());
    EXPECT_EQ(ReadFile(out() + "/tool.sh"), "#!/bin/sh\n");
    EXPECT_EQ(ModeOf(out() + "/tool.sh"), 0755u);
}

}  // namespace

// Names as they come from archives, plain ones and every form that must be
// rewritten before it reaches a host path.
TEST(RelativeArchivePathTest, KeepsPlainNamesAndMakesEveryOtherRelative) {
    const struct {
        const char* name;
        const char* relative;
    } cases[] = {
        {"", ""},
        {"a.txt", "a.txt"},
        {"docs\\a.txt", "docs\\a.txt"},
        {"docs\\", "docs\\"},
        {"..a\\b..\\.c", "..a\\b..\\.c"},
        {"\\", ""},
        {"\\a.txt", "a.txt"},
        {"a\\\\b", "a\\b"},
        {"a/b/c", "a\\b\\c"},
        {"c:a.txt", "a.txt"},
        {"C:\\x\\y", "x\\y"},
        {".", ""},
        {".\\a", "a"},
        {"..\\..\\etc\\passwd", "etc\\passwd"},
        {"a\\..\\b", "a\\b"},
        {"a\\.", "a"},
        {"a\\..\\", "a\\"},
        {"../x/", "x\\"},
        {"1:a", "1:a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::RelativeArchivePath(c.name), c.relative) << c.name;
        EXPECT_EQ(engine::RelativeArchiveTitle(c.name), engine::TitleOf(c.relative)) << c.name;
    }
}

// Target folders against the folder the user chose: the folder itself, however
// its trailing "/" is written, and folders below it pass; a sibling whose name
// only starts the same way, or any climb, does not.
TEST(StaysBelowTargetTest, OnlyTheChosenFolderAndFoldersBelowItPass) {
    const struct {
        const char* root;
        const char* dir;
        bool below;
    } cases[] = {
        {"/out/", "/out", true},
        {"/out", "/out/", true},
        {"/out/", "/out/docs", true},
        {"/out/", "/out/docs/deep/", true},
        {"/", "/docs", true},
        {"a:/", "a:", true},
        {"a:/", "a:/DOCS", true},
        {"out/", "out/docs", true},
        {"/out/", "/outside", false},
        {"/out", "/outside/docs", false},
        {"a:/OUT/", "a:/OUTSIDE", false},
        {"/out/", "/out/../elsewhere", false},
        {"/out/", "/out/./docs", false},
        {"/out/", "/out//docs", false},
        {"/out/", "/", false},
        {"/out/", "/elsewhere", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::StaysBelowTarget(c.root, c.dir), c.below) << c.root << " " << c.dir;
}
