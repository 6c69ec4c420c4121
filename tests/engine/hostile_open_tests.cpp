// Damaged and hostile files: each one opens or fails with its message, and
// never crashes, hangs or takes memory the file cannot justify.
#include <gtest/gtest.h>

#include <random>

#include "engine/zip_file.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "archive_fixture.h"

namespace {

using engine::TZipFile;
using testzip::Build;

// Accepts any box but keeps them for inspection.
struct Tolerant : platform::ScriptedResponder {
    Tolerant() : platform::ScriptedResponder([](const std::string&) {}) {}
};

// Opens bytes, then reads every accessor of every entry.
void OpenAndList(const testzip::TempDir& dir, const std::string& bytes) {
    TZipFile zip;
    zip.Open(dir.Write("h.zip", bytes));
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        (void)zip.EntryName(i);
        (void)zip.EntryDateText(i);
        (void)zip.EntryMethodName(i);
        (void)zip.EntryCommentText(i);
    }
    zip.Close();
    EXPECT_EQ(platform::OpenHandleCount(), 0u);
}

TEST(HostileOpen, EmptyTinyAndSignatureOnlyFiles) {
    testzip::TempDir dir;
    for (std::string bytes : {std::string(), std::string("PK"), std::string("PK\x05\x06", 4),
                              std::string("PK\x05\x06", 4) + std::string(17, '\0')}) {
        Tolerant user;
        TZipFile zip;
        EXPECT_FALSE(zip.Open(dir.Write("t.zip", bytes))) << bytes.size();
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].text, "Invalid zip, \"EndOfZip Marker\" not found !");
    }
}

TEST(HostileOpen, EveryTruncationOfARealArchive) {
    testzip::TempDir dir;
    testzip::Member m{"DIR/NAME.TXT", std::string(40, 'n')};
    m.comment = "c";
    m.extra = std::string("\x75\x70\x05\x00\x01\0\0\0\0", 9);
    auto b = Build({m, m, m}, "archive comment");
    for (std::size_t len = 0; len <= b.bytes.size(); ++len) {
        Tolerant user;
        OpenAndList(dir, b.bytes.substr(0, len));
    }
}

TEST(HostileOpen, RandomBytesAndRandomDamage) {
    testzip::TempDir dir;
    std::mt19937 rng(12345);
    auto b = Build(testzip::ThreeMembers(), "note");
    for (int round = 0; round < 300; ++round) {
        std::string bytes = b.bytes;
        int hits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < hits; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        Tolerant user;
        OpenAndList(dir, bytes);
    }
    for (int round = 0; round < 50; ++round) {
        std::string bytes(rng() % 4096, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? 'P' : rng());
        Tolerant user;
        OpenAndList(dir, bytes);
    }
}

TEST(HostileOpen, LyingCountsAndLengths) {
    testzip::TempDir dir;
    struct Case {
        const char* what;
        std::size_t field;  // offset from the end record or from the first central header
        bool inEnd;
        std::uint32_t value;
        int width;
        std::size_t expectedEntries;
    } cases[] = {
        {"65,535 entries claimed", 8, true, 0xFFFF, 2, 1},
        {"central directory beyond the end", 16, true, 0x7FFFFFF0, 4, 0},
        {"central directory offset inside the end record", 16, true, 0, 4, 0},
        {"name length past the end of the file", 28, false, 0xFFFF, 2, 0},
        {"extra length past the end of the file", 30, false, 0xFFFF, 2, 0},
        {"comment length past the end of the file", 32, false, 0xFFFF, 2, 0},
    };
    for (const auto& c : cases) {
        auto b = Build({{"A", "a"}});
        std::size_t at = (c.inEnd ? b.endOffset : b.centralHeaders[0]) + c.field;
        if (c.width == 2) testzip::PutLe16(b.bytes, at, static_cast<std::uint16_t>(c.value));
        else testzip::PutLe32(b.bytes, at, c.value);
        if (c.field == 16 && c.value == 0) testzip::PutLe32(b.bytes, at, static_cast<std::uint32_t>(b.endOffset));
        Tolerant user;
        TZipFile zip;
        EXPECT_TRUE(zip.Open(dir.Write("lie.zip", b.bytes))) << c.what;
        EXPECT_EQ(zip.Count(), c.expectedEntries) << c.what;
        EXPECT_FALSE(zip.CatalogueValid) << c.what;
        ASSERT_EQ(user.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(user.Boxes()[0].text.rfind("Zip Central Header Not Found !", 0), 0u) << c.what;
    }
}

TEST(HostileOpen, HugeCountInATinyFileReservesNoMoreThanTheFileHolds) {
    testzip::TempDir dir;
    std::string bytes(78, '\0');
    bytes += std::string("PK\x05\x06", 4) + std::string(18, '\0');
    testzip::PutLe16(bytes, 78 + 8, 0xFFFF);
    testzip::PutLe16(bytes, 78 + 10, 0xFFFF);
    ASSERT_EQ(bytes.size(), 100u);
    Tolerant user;
    TZipFile zip;
    EXPECT_TRUE(zip.Open(dir.Write("tiny.zip", bytes)));
    EXPECT_EQ(zip.Count(), 0u);
    EXPECT_EQ(user.Boxes().at(0).text.find("End file header reports 65535 Files in zip !") != std::string::npos, true);
}

TEST(HostileOpen, CommentCutShortByTheEndOfTheFile) {
    testzip::TempDir dir;
    auto b = Build({{"A", "a"}}, "full comment");
    b.bytes.resize(b.bytes.size() - 5);
    TZipFile zip;
    ASSERT_TRUE(zip.Open(dir.Write("cut.zip", b.bytes)));
    ASSERT_NE(zip.ArchiveComment(), nullptr);
    EXPECT_EQ(*zip.ArchiveComment(), "full co");
    EXPECT_EQ(zip.EndRecord.commentLength, 7) << "the record describes what is there";
}

TEST(HostileOpen, FailedReadsOfTheMediumAreDamage) {
    testzip::TempDir dir;
    std::string path = dir.Write("r.zip", Build(testzip::ThreeMembers()).bytes);
    platform::faults::ScopedFaults faults;
    // Reads: the program mark at the start, end search, end record, the place
    // of a Zip64 locator, (comment none), then the directory.
    platform::faults::FailReadAt(5);
    Tolerant user;
    TZipFile zip;
    EXPECT_TRUE(zip.Open(path));
    EXPECT_FALSE(zip.CatalogueValid);
    EXPECT_EQ(zip.Count(), 0u);
}

// An archive whose central directory is encrypted: local headers with their
// values masked (flag bit 13, a counter for the name), a directory that is
// ciphertext, a Zip64 end record that counts no entries. It is refused by
// name, never taken for an empty archive that passes every test. Beside it
// an archive that really has no entries, left after a local header that
// says nothing of the kind, still opens empty.
TEST(HostileOpen, AnEncryptedCentralDirectoryIsRefusedByName) {
    testzip::TempDir dir;
    auto archive = [](std::uint16_t flags) {
        std::string bytes = "PK\x03\x04";
        testzip::Le16(bytes, 62);
        testzip::Le16(bytes, flags);
        testzip::Le16(bytes, 8);
        for (int i = 0; i < 4; ++i) testzip::Le32(bytes, 0);  // time and date, CRC, sizes
        testzip::Le16(bytes, 8);
        testzip::Le16(bytes, 0);
        bytes += "00000001" + std::string(64, '\x5a');
        const std::size_t directoryAt = bytes.size();
        bytes += std::string(90, '\xa7');  // the encrypted directory
        const std::size_t recordAt = bytes.size();
        bytes += "PK\x06\x06";
        testzip::Le64(bytes, 44 + 28);
        testzip::Le16(bytes, 0x033E);
        testzip::Le16(bytes, 62);
        testzip::Le32(bytes, 0);
        testzip::Le32(bytes, 0);
        testzip::Le64(bytes, 0);  // entries on this disk
        testzip::Le64(bytes, 1);
        testzip::Le64(bytes, 90);
        testzip::Le64(bytes, directoryAt);
        bytes += std::string(28, '\0');  // method, sizes and cipher of the directory
        bytes += "PK\x06\x07";
        testzip::Le32(bytes, 0);
        testzip::Le64(bytes, recordAt);
        testzip::Le32(bytes, 1);
        bytes += "PK\x05\x06";
        testzip::Le32(bytes, 0);
        testzip::Le32(bytes, 0xFFFFFFFF);
        testzip::Le32(bytes, 0xFFFFFFFF);
        testzip::Le32(bytes, 0xFFFFFFFF);
        testzip::Le16(bytes, 0);
        return bytes;
    };
    {
        testzip::User user;
        const std::string path = dir.Write("secret.zip", archive(0x2041));
        user.ExpectBox("Central directory encryption is not supported : " + path + " !");
        TZipFile zip;
        EXPECT_FALSE(zip.Open(path));
        EXPECT_FALSE(zip.IsOpen);
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
    }
    {
        testzip::User user;
        TZipFile zip;
        ASSERT_TRUE(zip.Open(dir.Write("left.zip", archive(0x0041))));
        EXPECT_EQ(zip.Count(), 0u);
    }
    EXPECT_EQ(platform::OpenHandleCount(), 0u);
}

}  // namespace
