// ExtractList and ExtractMatching against hand-made archives: where files land,
// the questions the user sees, damaged and unsupported entries, restored stamps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "engine/traditional_cipher.h"
#include "extract_fixture.h"
#include "platform/crc32.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

TEST_F(ExtractFixture, HostileNamesLandInsideTheTarget) {
    struct Case {
        const char* stored;
        const char* lands;
    };
    const Case cases[] = {
        {"../../up.txt", "up.txt"},
        {"/etc/abs.txt", "etc/abs.txt"},
        {"..\\..\\back.txt", "back.txt"},
        {"C:\\drive.txt", "drive.txt"},
        {"c:/x/../../mixed.txt", "x/mixed.txt"},
        {"a/./b/../../../dots.txt", "a/b/dots.txt"},
        {"\\\\server\\share\\unc.txt", "server/share/unc.txt"},
    };
    std::vector<testzip::Member> entries;
    for (const auto& c : cases) entries.push_back(Stored(c.stored, std::string("data of ") + c.stored));
    OpenArchive(entries);
    ASSERT_TRUE(ExtractAll());
    for (const auto& c : cases)
        EXPECT_EQ(ReadFile(out() + "/" + c.lands), std::string("data of ") + c.stored) << c.stored;
    // Nothing anywhere else in the scratch directory but the archive and the target.
    std::vector<std::string> top;
    for (auto& f : fs::directory_iterator(dir.path())) top.push_back(f.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"a.zip", "out"}));
}

// No host name holds a NUL byte: a name that does is written cut there, which
// is said naming both, and the list goes on; a name with nothing before its
// NUL is not extracted. Testing looks at the data only.
TEST_F(ExtractFixture, NamesHoldingANulByteAreCutThereAndSaidSo) {
    using namespace std::string_literals;
    OpenArchive({Stored("dir/abc\0def.txt"s, "in the title"), Stored("sub\0/x.txt"s, "in a folder"),
                 Stored("\0lead.txt"s, "nothing before"), Stored("plain.txt", "plain")});
    EXPECT_TRUE(TestAll());
    user.ExpectBox("Name cut at its NUL byte : \r\ndir/abc\\0def.txt\r\n\r\nExtracted as : " + out() + "/dir/abc !");
    user.ExpectBox("Name cut at its NUL byte : \r\nsub\\0/x.txt\r\n\r\nExtracted as : " + out() + "/sub !");
    user.ExpectBox("Not extracted : \r\n\\0lead.txt\r\n\r\nNothing of this name comes before its NUL byte !");
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"dir/abc", "plain.txt", "sub"}));
    EXPECT_EQ(ReadFile(out() + "/dir/abc"), "in the title");
    EXPECT_EQ(ReadFile(out() + "/sub"), "in a folder");
    // A folder the caller chose takes the title cut the same way.
    std::string password;
    user.ExpectBox("Name cut at its NUL byte : \r\ndir/abc\\0def.txt\r\n\r\nExtracted as : " + dir.file("chosen") +
                   "/abc !");
    fs::create_directories(dir.file("chosen"));
    EXPECT_TRUE(zip.ExtractList(nullptr, {{dir.file("chosen"), 0, ""}}, password, 255, false));
    EXPECT_EQ(ReadFile(dir.file("chosen/abc")), "in the title");
}

TEST_F(ExtractFixture, SymlinksBelowTheTargetAreNeverFollowed) {
    fs::create_directories(out());
    fs::create_directories(dir.file("outside"));
    fs::create_directory_symlink(dir.file("outside"), out() + "/link");
    WriteFile(dir.file("outside/victim.txt"), "keep me");
    fs::create_symlink(dir.file("outside/victim.txt"), out() + "/file.txt");
    zip.OverwriteMode = 0;
    OpenArchive({Stored("file.txt", "new"), Stored("link/planted.txt", "bad")});
    user.ExpectBox("Error openening : \r\n" + out() + "/link/planted.txt");
    EXPECT_FALSE(ExtractAll());
    EXPECT_EQ(ReadFile(dir.file("outside/victim.txt")), "keep me");
    EXPECT_FALSE(fs::exists(dir.file("outside/planted.txt")));
    // The link at the file's own place was replaced by the extracted file.
    EXPECT_FALSE(fs::is_symlink(out() + "/file.txt"));
    EXPECT_EQ(ReadFile(out() + "/file.txt"), "new");
}

TEST_F(ExtractFixture, ExtractListRefusesTitlesAndDirectoriesThatLeaveTheRoot) {
    // A directory built below a chosen root may not climb out of it, nor be a
    // sibling whose name merely starts like the root's ("outside" for "out").
    struct Case {
        std::string targetDir;  // below dir
        std::string root;
    };
    for (const Case& c : {Case{"out/../elsewhere", "out"}, Case{"outside", "out"}, Case{"outside", "out/"}}) {
        SCOPED_TRACE(c.targetDir + " for " + c.root);
        fs::remove_all(dir.file("elsewhere"));
        fs::remove_all(dir.file("outside"));
        fs::create_directories(dir.file("outside"));
        WriteFile(dir.file("outside/ok.txt"), "keep me");
        OpenArchive({Stored("ok.txt", "x")});
        std::string password;
        engine::ExtractWorkList list{{dir.file(c.targetDir), 0, dir.file(c.root)}};
        // Only the refusal: no question about replacing a file out there.
        user.ExpectBox("Error openening : \r\n" + dir.file(c.targetDir) + "/ok.txt");
        EXPECT_FALSE(zip.ExtractList(nullptr, list, password, 255, false));
        EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
        EXPECT_EQ(ReadFile(dir.file("outside/ok.txt")), "keep me");
        zip.Close();
    }
}

TEST_F(ExtractFixture, OverwriteQuestionShowsBothFilesAndCancelStopsTheList) {
    fs::create_directories(out());
    WriteFile(out() + "/a.txt", std::string(2048, 'o'));
    ASSERT_EQ(::truncate((out() + "/a.txt").c_str(), 2048), 0);
    struct tm when {};
    when.tm_year = 2023 - 1900, when.tm_mon = 4, when.tm_mday = 6, when.tm_hour = 7, when.tm_min = 8,
    when.tm_sec = 10, when.tm_isdst = -1;
    platform::SetFileModificationTime(out() + "/a.txt", mktime(&when));
    OpenArchive({Stored("a.txt", std::string(1536, 'n')), Stored("b.txt", "b")});
    user.ExpectBox(
        "Replace file :\r\n\r\n\"" + out() + "/a.txt\"\r\n" + "     2.00 Ko - [2023-05-06] [07:08:10]\r\n\r\n" +
            "With file from archive :\r\n\r\n\"a.txt\"       1.50 Ko - [2024-01-02] [08:00:00]",
        IDCANCEL);
    std::vector<std::string> work;
    zip.OnEntryWork = [&](engine::TZipFile*, std::size_t index, bool done) {
        work.push_back((done ? "end " : "begin ") + std::to_string(index));
    };
    EXPECT_FALSE(ExtractAll());
    EXPECT_TRUE(zip.Cancel);
    // The file asked about was not done: its work has no end.
    EXPECT_EQ(work, std::vector<std::string>{"begin 0"});
    EXPECT_EQ(ReadFile(out() + "/a.txt"), std::string(2048, 'o'));
    EXPECT_FALSE(fs::exists(out() + "/b.txt"));
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Dromik Ver 1.2");
    EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNOCANCEL);
    EXPECT_EQ(user.Boxes()[0].icon, 0u);
}

// "Yes to all" and "No to all" answer the question for the file asked about and
// every later one, also in the next list of the same command, until forgotten.
TEST_F(ExtractFixture, AnAnswerForAllFilesHoldsUntilItIsForgotten) {
    struct Case {
        int answer;
        const char* kept;  // what the three existing files hold afterwards
    };
    for (const Case c : {Case{IDYESTOALL, "new"}, Case{IDNOTOALL, "old"}}) {
        SCOPED_TRACE(c.answer);
        fs::create_directories(out());
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(out() + "/" + name, "old");
        OpenArchive({Stored("a.txt", "new"), Stored("b.txt", "new"), Stored("c.txt", "new")});
        user.ExpectBox("", c.answer);
        std::string password;
        engine::ExtractWorkList first{{out(), 0, out()}, {out(), 1, out()}}, second{{out(), 2, out()}};
        zip.ExtractList(nullptr, first, password, 255, false);
        zip.ExtractList(nullptr, second, password, 255, false);
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].text.rfind("Replace file :\r\n\r\n\"" + out() + "/a.txt\"", 0), 0u);
        EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNOCANCEL);
        EXPECT_FALSE(zip.Cancel);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(ReadFile(out() + "/" + name), c.kept) << name;

        // Forgotten: the next file is asked about again.
        zip.RememberedOverwrite = engine::TZipFile::OverwriteAnswer::Ask;
        user.ExpectBox("", IDNO);
        zip.ExtractList(nullptr, second, password, 255, false);
        ASSERT_EQ(user.Boxes().size(), 2u);
        EXPECT_EQ(user.Boxes()[1].text.rfind("Replace file :\r\n\r\n\"" + out() + "/c.txt\"", 0), 0u);
        zip.Close();
        fs::remove_all(out());
        user.Clear();
    }
}

TEST_F(ExtractFixture, OverwriteModesDecideWithoutAsking) {
    struct Case {
        std::uint8_t mode;
        int existingDay;  // January 2024, 10:00; the entry is 2 January 08:00
        bool replaced;
    };
    for (const Case c : {Case{0, 5, true}, Case{1, 1, true}, Case{1, 3, false}}) {
        fs::create_directories(out());
        WriteFile(out() + "/a.txt", "old");
        struct tm when {};
        when.tm_year = 124, when.tm_mon = 0, when.tm_mday = c.existingDay, when.tm_hour = 10, when.tm_isdst = -1;
        platform::SetFileModificationTime(out() + "/a.txt", mktime(&when));
        OpenArchive({Stored("a.txt", "new")});
        zip.OverwriteMode = c.mode;
        EXPECT_TRUE(ExtractAll());
        EXPECT_EQ(ReadFile(out() + "/a.txt"), c.replaced ? "new" : "old") << int(c.mode) << " " << c.existingDay;
        zip.Close();
        fs::remove_all(out());
    }
}

TEST_F(ExtractFixture, CrcMismatchAsksTwiceAndTheListStillFails) {
    testzip::Member bad = Stored("bad.txt", "damaged bytes");
    bad.crc = 0x12345678;
    OpenArchive({bad, Stored("good.txt", "fine")});
    user.ExpectBox("Crc mismatch !\r\nDelete : " + out() + "/bad.txt ?", IDYES);
    user.ExpectBox("Crc mismatch, cancel processing ?", IDNO);
    // Going on past a damaged entry finishes the list, but the call reports it.
    EXPECT_FALSE(ExtractAll());
    EXPECT_FALSE(fs::exists(out() + "/bad.txt"));
    EXPECT_EQ(ReadFile(out() + "/good.txt"), "fine");
    user.ExpectBox("Crc mismatch, cancel processing ?", IDYES);
    EXPECT_FALSE(TestAll());
}

TEST_F(ExtractFixture, UnsupportedMethodsAreNeverVerifiedEvenWithCrcZero) {
    // (99 without its AES field is strong encryption, refused by name: aes_read_tests.cpp.)
    for (std::uint16_t method : {7, 10, 98, 0x0108}) {
        testzip::Member e = Stored("m.bin", "");
        e.method = method;
        e.crc = 0;
        OpenArchive({e});
        user.ExpectBox("Compression method not supported (" + std::to_string(method) + ") : m.bin !");
        EXPECT_FALSE(TestAll()) << method;
        user.ExpectBox("Compression method not supported (" + std::to_string(method) + ") : m.bin !");
        EXPECT_FALSE(ExtractAll()) << method;
        EXPECT_FALSE(fs::exists(out() + "/m.bin")) << method;
        zip.Close();
    }
}

TEST_F(ExtractFixture, EncryptedEntryShorterThanItsHeaderIsDamaged) {
    testzip::Member e = Stored("short.txt", "abc");
    e.method = 8;
    e.flags = 1;
    e.uncompressedSize = 0;
    e.crc = 0;
    OpenArchive({e});
    user.ExpectBox("Crc mismatch, cancel processing ?", IDNO);
    EXPECT_FALSE(TestAll("pw"));
}

TEST_F(ExtractFixture, OutputBeyondTheDeclaredSizeIsDamageAndNoFile) {
    testzip::Member e = Stored("big.txt", testzip::DeflateStoredBlocks(std::string(100000, 'z')));
    e.method = 8;
    e.uncompressedSize = 10;
    OpenArchive({e});
    user.ExpectBox("Damaged entry : big.txt\r\n\r\nThe data expands to more than the size of 10 bytes !"
                   "\r\n\r\nCancel processing ?",
                   IDNO);
    EXPECT_FALSE(ExtractAll());
    EXPECT_FALSE(fs::exists(out() + "/big.txt"));
}

TEST_F(ExtractFixture, MissingLocalHeaderRemovesThePartialFile) {
    OpenArchive({Stored("x.txt", "some data here")}, 3);
    user.ExpectBox("Zip Format error : Local Header not found !");
    EXPECT_FALSE(ExtractAll());
    EXPECT_FALSE(fs::exists(out() + "/x.txt"));
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
}

TEST_F(ExtractFixture, ArchiveGoneAfterOpeningCannotBeExtracted) {
    OpenArchive({Stored("x.txt", "x")});
    fs::remove(dir.file("a.zip"));
    user.ExpectBox("Unable to open File !");
    EXPECT_FALSE(TestAll());
}

TEST_F(ExtractFixture, DirectoriesAreSkippedAndVolumeLabelsAsked) {
    testzip::Member label = Stored("MYDISK", "");
    label.external = 0x08;
    OpenArchive({Stored("sub/", ""), label, Stored("sub/f.txt", "f")});
    user.ExpectBox("Write volume ID : \"MYDISK\" ?", IDNO);
    EXPECT_TRUE(ExtractAll());
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"sub/f.txt"}));
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNO);
    EXPECT_EQ(user.Boxes()[0].icon, MB_ICONQUESTION);
    EXPECT_TRUE(TestAll());  // no question when testing
}

TEST_F(ExtractFixture, MasksAndLevelsChooseEntriesAndTheirPaths) {
    OpenArchive({Stored("Docs/Read.TXT", "r"), Stored("Docs/Deep/Note.txt", "n"), Stored("Docs/pic.bmp", "p"),
                 Stored("Other/x.txt", "x")});
    std::string password;
    EXPECT_TRUE(zip.ExtractMatching(nullptr, out(), "docs\\", "*.TXT", 2, password, 255));
    // Level 2 drops the selected directory's parent part; the case of the names stays.
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Deep/Note.txt", "Read.TXT"}));
    // An entry that two masks match comes out once, with no question about its own copy.
    fs::remove_all(out());
    EXPECT_TRUE(zip.ExtractMatching(nullptr, out(), "docs\\", "*.TXT;READ.*", 2, password, 255));
    EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Deep/Note.txt", "Read.TXT"}));
    user.ExpectBox("No files found in :\r\n\r\n\"docs\\\"");
    EXPECT_TRUE(zip.ExtractMatching(nullptr, out(), "docs\\", "*.DOC;", 1, password, 255));
}

// The directory as the tree hands it over: without a closing separator and in
// the case it shows. A sibling that only starts with the same letters stays out.
TEST_F(ExtractFixture, ADirectoryTakesOnlyWhatLiesBelowIt) {
    OpenArchive({Stored("Docs/a.txt", "a"), Stored("Docs2/b.txt", "b"), Stored("Docsextra/c.txt", "c")});
    for (const char* dir : {"docs", "Docs", "DOCS\\"}) {
        SCOPED_TRACE(dir);
        fs::remove_all(out());
        std::string password;
        EXPECT_TRUE(zip.ExtractMatching(nullptr, out(), dir, "*.*", 1, password, 255));
        EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Docs/a.txt"}));
    }
}

TEST_F(ExtractFixture, RestoresDateTimeAndAttributes) {
    testzip::Member ro = Stored("ro.txt", "read only");
    ro.external = 0x21;
    testzip::Member unix = Stored("tool.sh", "#!/bin/sh\n");
    unix.host = 3;
    unix.external = (0106755u << 16);  // setuid asked for: never granted
    testzip::Member link = Stored("link", "/etc/passwd");
    link.host = 3;
    link.external = (0120777u << 16);
    OpenArchive({ro, unix, link});
    struct stat before {};
    ASSERT_EQ(::stat("/etc/passwd", &before), 0);
    fs::create_directories(out());
    WriteFile(out() + "/ro.txt", "older");
    fs::permissions(out() + "/ro.txt", fs::perms::owner_read);
    zip.OverwriteMode = 0;
    ASSERT_TRUE(ExtractAll());
    struct stat st {};
    ASSERT_EQ(::stat((out() + "/ro.txt").c_str(), &st), 0);
    EXPECT_EQ(ReadFile(out() + "/ro.txt"), "read only");
    EXPECT_EQ(st.st_mode & 0222, 0u);
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2024);
    EXPECT_EQ(local.tm_mday, 2);
    EXPECT_EQ(local.tm_hour, 8);
    ASSERT_EQ(::stat((out() + "/tool.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // A link entry becomes a link again; what it leads to is not touched.
    ASSERT_EQ(::lstat((out() + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fs::read_symlink(out() + "/link"), "/etc/passwd");
    ASSERT_EQ(::stat("/etc/passwd", &st), 0);
    EXPECT_EQ(st.st_mode, before.st_mode);
}

// Off a diskette drive the earlier disks of a set are the pieces of a split
// archive beside it: one that is missing is named, no diskette is asked for,
// and the test fails.
TEST_F(ExtractFixture, EntryInAMissingPieceOfASplitArchiveIsNamedWithoutAPrompt) {
    std::string bytes = testzip::Build({Stored("x.txt", "on disk one")}).bytes;
    // End record: this is disk 2 of a set, and the directory is here too.
    bytes[bytes.size() - 22 + 4] = 1;
    bytes[bytes.size() - 22 + 6] = 1;
    WriteFile(dir.file("a.zip"), bytes);
    ASSERT_TRUE(zip.Open(dir.file("a.zip")));
    ASSERT_TRUE(zip.Spanned);
    user.ExpectBox("Piece of the split archive not found : " + dir.file("a.z01") + " !");
    EXPECT_FALSE(TestAll());
    EXPECT_TRUE(user.Diskettes().empty());
    EXPECT_FALSE(zip.Cancel);
}

// A stored entry encrypted with `password`; `descriptor` marks the sizes and
// CRC as following the data, so that the header's check byte comes from the time.
testzip::Member Encrypted(std::string name, const std::string& plain, const std::string& password, bool descriptor) {
    testzip::Member e = Stored(std::move(name), plain);
    const std::uint32_t crc = platform::Crc32(0, plain.data(), plain.size());
    // Fixed bytes where a writer puts random ones: whether a wrong password
    // passes the check byte by chance is then decided once, not per run.
    std::array<std::uint8_t, engine::kEncryptionHeaderSize> header{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    header[10] = static_cast<std::uint8_t>(crc >> 16);
    header[11] = static_cast<std::uint8_t>(crc >> 24);
    if (descriptor) {
        e.flags = 0x0008;
        header[11] = static_cast<std::uint8_t>(e.time >> 8);
        // Only the check byte may tell: the CRC's high byte must not match by chance.
        EXPECT_NE(header[11], static_cast<std::uint8_t>(crc >> 24));
    }
    std::string data(header.begin(), header.end());
    data += plain;
    engine::TraditionalCipher cipher(password);
    cipher.Encrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
    e.data = data;
    e.flags |= 1;
    e.crc = crc;
    e.uncompressedSize = static_cast<std::uint32_t>(plain.size());
    return e;
}

TEST_F(ExtractFixture, AWrongPasswordIsToldAsSuchAndAskedForAgain) {
    for (bool descriptor : {false, true}) {
        SCOPED_TRACE(descriptor);
        OpenArchive({Encrypted("docs/secret.txt", "the secret text", "right", descriptor),
                     Encrypted("other.txt", "more secrets", "right", descriptor)});
        // The first entry tells the wrong password; the second asks again.
        user.ExpectBox("Wrong password for : docs/secret.txt\r\nCancel processing ?", IDNO);
        user.ExpectPassword("right");
        EXPECT_FALSE(TestAll("wrong"));
        ASSERT_EQ(user.Passwords().size(), 1u);
        // Nothing of the entry is left where it would have gone.
        std::string password = "wrong";
        engine::ExtractWorkList list{engine::ExtractItemBelow(engine::ExtractRoot(out()), zip.EntryName(0), 0)};
        user.ExpectBox("Wrong password for : docs/secret.txt\r\nCancel processing ?", IDYES);
        EXPECT_FALSE(zip.ExtractList(nullptr, list, password, 255, false));
        EXPECT_FALSE(fs::exists(out() + "/docs/secret.txt"));
        EXPECT_TRUE(TestAll("right"));
        password = "right";
        EXPECT_TRUE(zip.ExtractList(nullptr, list, password, 255, false));
        EXPECT_EQ(ReadFile(out() + "/docs/secret.txt"), "the secret text");
        zip.Close();
        user.Clear();
        fs::remove_all(out());
    }
}

TEST_F(ExtractFixture, CancelInsideAnEntryStopsAtTheNextBlockAndLeavesNoFile) {
    // A stored entry is read and written in blocks of 30,720 bytes; the
    // request arrives with the first one, and no later block follows. An
    // unexpected box (a CRC question) fails the test.
    OpenArchive({Stored("big.bin", std::string(1 << 20, 'x')), Stored("after.txt", "later")});
    for (bool testOnly : {false, true}) {
        SCOPED_TRACE(testOnly);
        int afterCancel = 0;
        zip.OnProgress = [&](engine::TZipFile* z, std::uint16_t percent) {
            if (z->Cancel && percent > 0) ++afterCancel;
            if (percent > 0) z->Cancel = true;
        };
        std::string password;
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < zip.Count(); ++i)
            list.push_back(engine::ExtractItemBelow(engine::ExtractRoot(out()), zip.EntryName(i), i));
        EXPECT_FALSE(zip.ExtractList(nullptr, list, password, 255, testOnly));
        EXPECT_EQ(afterCancel, 0);
        EXPECT_FALSE(fs::exists(out() + "/big.bin"));
        EXPECT_FALSE(fs::exists(out() + "/after.txt"));
    }
}

// A cancel that arrives with an entry's last step (the gauge's 100 %, which
// follows the last write) finds the entry whole: it stays, sound, and the list
// ends before the next one; one that arrives inside an entry leaves nothing of
// it. Each entry's begin and end are told; the one stopped inside has no end.
TEST_F(ExtractFixture, ACancelKeepsTheEntriesThatCameOutWhole) {
    const std::string big(1 << 20, 'x');
    OpenArchive({Stored("first.txt", "the first file"), Stored("big.bin", big), Stored("last.txt", "never")});
    const struct {
        const char* title;
        std::size_t cancelIn;  // the entry at work when Cancel comes
        bool atLastStep;       // with its 100 %, else with its first step
        std::vector<std::string> files;
        std::vector<std::string> work;
    } cases[] = {
        {"AtTheEndOfTheFirst", 0, true, {"first.txt"}, {"begin 0", "end 0"}},
        {"InsideTheSecond", 1, false, {"first.txt"}, {"begin 0", "end 0", "begin 1"}},
        {"AtTheEndOfTheSecond", 1, true, {"big.bin", "first.txt"}, {"begin 0", "end 0", "begin 1", "end 1"}},
    };
    for (const auto& c : cases) {
        for (const bool testOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + (testOnly ? " testing" : " extracting"));
            fs::remove_all(out());
            std::size_t atWork = 0;
            std::vector<std::string> work;
            zip.OnEntryWork = [&](engine::TZipFile*, std::size_t index, bool done) {
                atWork = index;
                work.push_back((done ? "end " : "begin ") + std::to_string(index));
            };
            zip.OnProgress = [&](engine::TZipFile* z, std::uint16_t percent) {
                if (atWork == c.cancelIn && (c.atLastStep ? percent == 100 : percent > 0)) z->Cancel = true;
            };
            std::string password;
            engine::ExtractWorkList list;
            for (std::size_t i = 0; i < zip.Count(); ++i)
                list.push_back(engine::ExtractItemBelow(engine::ExtractRoot(out()), zip.EntryName(i), i));
            EXPECT_FALSE(zip.ExtractList(nullptr, list, password, 255, testOnly));
            EXPECT_EQ(work, c.work);
            if (testOnly) continue;
            EXPECT_EQ(FilesBelow(out()), c.files);
            EXPECT_EQ(ReadFile(out() + "/first.txt"), "the first file");
            if (fs::exists(out() + "/big.bin")) {
                EXPECT_TRUE(ReadFile(out() + "/big.bin") == big);
            }
        }
    }
    zip.OnEntryWork = nullptr;
    zip.OnProgress = nullptr;
}

TEST_F(ExtractFixture, ProgressAndStatusReachTheEvents) {
    OpenArchive({Stored("one.txt", std::string(70000, 'a')), Stored("two.txt", "b")});
    std::vector<std::string> status;
    std::vector<int> overall;
    bool sawProgress = false;
    zip.OnStatusMessage = [&](engine::TZipFile*, const std::string& m) { status.push_back(m); };
    zip.OnOVerallProgress = [&](engine::TZipFile*, std::uint16_t p) { overall.push_back(p); };
    zip.OnProgress = [&](engine::TZipFile*, std::uint16_t p) { sawProgress |= p > 0; };
    EXPECT_TRUE(TestAll());
    EXPECT_EQ(status, (std::vector<std::string>{"Testing : one.txt...", "Testing : two.txt..."}));
    EXPECT_EQ(overall, (std::vector<int>{0, 50, 100, 0}));
    EXPECT_TRUE(sawProgress);
}

}  // namespace
