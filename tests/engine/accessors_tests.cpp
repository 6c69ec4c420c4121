#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <vector>

#include "engine/zip_file.h"
#include "platform/dostime.h"
#include "archive_fixture.h"

namespace {

using engine::TZipFile;

TEST(MatchesMask, LongNameWildcards) {
    struct { const char* name; const char* mask; bool match; } cases[] = {
        {"DIR\\README", "*.*", true},   {"A.TXT", "*.", false},        {"README", "*.", true},
        {"READ.TXT", "*.TXT", true},    {"README", "*.TXT", false},    {"read.txt", "*.TXT", true},
        {"READ.TXT", "R??D.*", true},   {"RD.TXT", "R??D.*", false},   {"FILE.HTML", "*.*", true},
        {"X\\Y\\A.B.C", "*.C", true},   {"A.TXT", "A.TXT", true},      {"A.TXT", "", false},
        {".profile", "*.*", true},      {"AB", "A?", true},
        // Long names: the old DOS expansion got each of these wrong.
        {"other.txt", "*report*.txt", false}, {"my-report-2.txt", "*report*.txt", true},
        {"b.gz", "*.tar.gz", false},    {"a.tar.gz", "*.tar.gz", true}, {"notes.txt~", "*~", true},
        {"averyveryverylongname.document", "averyveryverylongname.doc*", true},
        {"abc", "a*b*c*d", false},      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TZipFile::MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(TZipFileState, Defaults) {
    TZipFile zip;
    EXPECT_FALSE(zip.IsOpen);
    EXPECT_EQ(zip.OverwriteMode, 2);
    EXPECT_EQ(zip.CompressionLevel, 9);
    EXPECT_EQ(zip.OsType, 0);
    EXPECT_EQ(zip.CopyBuffer.size(), 32000u);
    EXPECT_NE(zip.Dialog, nullptr);
    EXPECT_EQ(zip.Count(), 0u);
    EXPECT_EQ(zip.AverageRatio(), 0);
    EXPECT_EQ(zip.EntryName(0), "") << "out-of-range indices give empty values";
}

TEST(TZipFileState, SetOsType) {
    testzip::User user;
    TZipFile zip;
    zip.SetOsType(10);
    EXPECT_EQ(zip.OsType, 10);
    user.ExpectBox("Invalid Os type !");
    zip.SetOsType(5);
    EXPECT_EQ(zip.OsType, 10);
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Dromik Ver 1.2");
    EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
    zip.SetOsType(0);
    EXPECT_EQ(zip.OsType, 0);
    zip.SetOsType(3);  // Unix, what adds made here record
    EXPECT_EQ(zip.OsType, 3);
    EXPECT_EQ(user.Boxes().size(), 1u);
}

TEST(TZipFileEvents, StatusBeforeProgressAndTheGaugeArithmetic) {
    TZipFile zip;
    std::vector<std::string> calls;
    zip.OnStatusMessage = [&](TZipFile* s, const std::string& m) {
        EXPECT_EQ(s, &zip);
        calls.push_back("status:" + m);
    };
    zip.OnProgress = [&](TZipFile*, std::uint16_t p) { calls.push_back("step:" + std::to_string(p)); };
    zip.OnOVerallProgress = [&](TZipFile*, std::uint16_t p) { calls.push_back("overall:" + std::to_string(p)); };
    zip.Step("Testing : A...", 1, 3);
    zip.Step("", 65535, 65535);
    zip.Overall("", 5, 0);
    zip.Overall("Adding", 2, 4);
    SendMessage(zip.Dialog.get(), UM_PROGRESS, 42, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"status:Testing : A...", "step:33", "step:100", "overall:0", "status:Adding",
                                               "overall:50", "step:42"}));
}

class OpenedArchive : public ::testing::Test {
protected:
    void Open(const std::vector<testzip::Member>& members) {
        path_ = dir_.Write("a.zip", testzip::Build(members).bytes);
        ASSERT_TRUE(zip_.Open(path_));
    }
    testzip::TempDir dir_;
    std::string path_;
    TZipFile zip_;
};

TEST_F(OpenedArchive, EntryAccessors) {
    testzip::Member enc{"SECRET.DOC", std::string(100, 'x'), 0x0001 | 0x0006};
    enc.method = 8;
    enc.external = 0x21;
    Open({{"DOCS/READ.ME", "read me"}, enc});
    EXPECT_EQ(zip_.EntryName(0), "DOCS\\READ.ME");
    EXPECT_EQ(zip_.EntryTitle(0), "READ.ME");
    EXPECT_EQ(zip_.EntryDateText(0), "2021-06-15");
    EXPECT_EQ(zip_.EntryTimeText(0), "13:45:30");
    EXPECT_EQ(zip_.EntrySize(0), 7u);
    EXPECT_EQ(zip_.EntryMethodName(0), "Stored");
    EXPECT_EQ(zip_.EntryMethodName(1), "Deflated(S)");
    EXPECT_FALSE(zip_.EntryEncrypted(0));
    EXPECT_TRUE(zip_.EntryEncrypted(1));
    EXPECT_EQ(zip_.EntryAttributes(1), 0x21);
    EXPECT_FALSE(zip_.CentralDirty);
    zip_.SetEntryAttributes(1, 0x01);
    EXPECT_EQ(zip_.Catalogue[1].Central.externalAttributes, 0x01u);
    EXPECT_TRUE(zip_.CentralDirty);
}

// An entry made on Unix keeps its file type and mode; the read-only bit
// decides its write bits.
TEST_F(OpenedArchive, SetEntryAttributesKeepsTheModeOfAUnixEntry) {
    testzip::Member script{"run.sh", "#!/bin/sh"};
    script.host = 3;
    script.external = 0100775u << 16 | 0x20;
    Open({script});
    zip_.SetEntryAttributes(0, 0x21);
    EXPECT_EQ(zip_.Catalogue[0].Central.externalAttributes, 0100555u << 16 | 0x21);
    zip_.SetEntryAttributes(0, 0x20);
    EXPECT_EQ(zip_.Catalogue[0].Central.externalAttributes, 0100755u << 16 | 0x20);
}

// The permissions of a Unix entry change alone: the file type, setuid, setgid
// and sticky bits and the DOS byte stay; a mode without a type gets one, and
// entries of other systems have no mode to change.
TEST_F(OpenedArchive, SetEntryPermissionsChangesThePermissionBitsAlone) {
    const struct {
        const char* name;
        std::uint8_t host;
        std::uint32_t external;
        std::uint16_t permissions;
        std::uint32_t after;
        bool dirty;
    } cases[] = {
        {"plain.txt", 3, 0100644u << 16 | 0x20, 0740, 0100740u << 16 | 0x20, true},
        {"tool", 3, 0106755u << 16 | 0x21, 0711, 0106711u << 16 | 0x21, true},
        {"shared/", 3, 0041777u << 16 | 0x10, 0750, 0041750u << 16 | 0x10, true},
        {"same.txt", 3, 0100600u << 16 | 0x20, 0600, 0100600u << 16 | 0x20, false},
        {"untyped.txt", 3, 0x20, 0644, 0100644u << 16 | 0x20, true},
        {"untyped/", 3, 0x10, 0755, 0040755u << 16 | 0x10, true},
        {"dos.txt", 0, 0x21, 0777, 0x21, false},
    };
    std::vector<testzip::Member> members;
    for (const auto& c : cases) {
        testzip::Member m{c.name, ""};
        m.host = c.host;
        m.external = c.external;
        members.push_back(m);
    }
    Open(members);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto mode = zip_.EntryMode(i);
        EXPECT_EQ(mode.has_value(), c.host == 3) << c.name;
        if (mode) {
            EXPECT_EQ(*mode, c.external >> 16) << c.name;
        }
        zip_.CentralDirty = false;
        zip_.SetEntryPermissions(i, c.permissions);
        EXPECT_EQ(zip_.Catalogue[i].Central.externalAttributes, c.after) << c.name;
        EXPECT_EQ(zip_.CentralDirty, c.dirty) << c.name;
    }
}

TEST_F(OpenedArchive, AverageRatioUsesIntegerTermsOverAllEntries) {
    // Terms: 50 (packed 50 of 100), 33 (1 of 3); the empty entry counts in the divisor only.
    testzip::Member a{"A", std::string(100, 'a')}, b{"B", "bbb"}, c{"C", ""};
    Open({a, b, c});
    zip_.Catalogue[0].Central.compressedSize = 50;
    zip_.Catalogue[1].Central.compressedSize = 1;
    EXPECT_EQ(zip_.AverageRatio(), 100 - (50 + 33) / 3);
}

TEST_F(OpenedArchive, EntryChangedComparesTimeStampAndSize) {
    std::time_t when = std::time(nullptr) - 3600;
    platform::DosDateTime stamp = platform::UnixToDos(when);
    testzip::Member m{"F.TXT", "12345"};
    m.date = stamp.date;
    m.time = stamp.time;
    testzip::Member bad = m;
    bad.date = 0;  // no valid date
    Open({m, bad});
    std::string file = dir_.Write("F.TXT", "12345");
    platform::SetFileModificationTime(file, *platform::DosToUnix(stamp));
    EXPECT_FALSE(zip_.EntryChanged(0, file));
    EXPECT_EQ(zip_.CurrentFile.Size, 5);
    EXPECT_EQ(zip_.CurrentFile.Title, "F.TXT");
    EXPECT_TRUE(zip_.EntryChanged(1, file)) << "an invalid stamp counts as different";
    platform::SetFileModificationTime(file, *platform::DosToUnix(stamp) + 2);
    EXPECT_TRUE(zip_.EntryChanged(0, file));
    file = dir_.Write("F.TXT", "123456");
    platform::SetFileModificationTime(file, *platform::DosToUnix(stamp));
    EXPECT_TRUE(zip_.EntryChanged(0, file)) << "size differs";
}

TEST_F(OpenedArchive, CommentsAreKeptAsStored) {
    testzip::Member m{"A", "x"};
    m.comment = "entry note";
    path_ = dir_.Write("c.zip", testzip::Build({m, {"B", "y"}}, "archive \x82").bytes);
    ASSERT_TRUE(zip_.Open(path_));
    ASSERT_NE(zip_.EntryComment(0), std::nullopt);
    EXPECT_EQ(*zip_.EntryComment(0), "entry note");
    EXPECT_EQ(zip_.EntryComment(1), std::nullopt);
    ASSERT_NE(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(*zip_.ArchiveComment(), "archive \x82");
    EXPECT_EQ(zip_.ArchiveCommentDisplayText(), "archive \xC3\xA9");
    zip_.SetArchiveComment("");
    EXPECT_EQ(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(zip_.EndRecord.commentLength, 0);
    EXPECT_TRUE(zip_.CentralDirty);
}

TEST(AskPassword, TakesThePromptsTextCutToTheLimit) {
    testzip::User user;
    TZipFile zip;
    std::string password;
    user.ExpectPassword(std::string("0123456789"));
    zip.AskPassword(password, 4);
    EXPECT_EQ(password, "0123");
    user.ExpectPassword(std::nullopt);
    zip.AskPassword(password, 80);
    EXPECT_EQ(password, "");
}

}  // namespace
