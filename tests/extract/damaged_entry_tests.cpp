// Damaged entries are reported by name and cause, never verified: sizes of
// 2 GiB and more, stored entries whose sizes disagree, data that cannot be
// read; and archives behind a stub whose offsets were never adjusted.
#include <gtest/gtest.h>

#include <filesystem>

#include "extract_fixture.h"
#include "platform/crc32.h"
#include "platform/file_faults.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

std::string Damaged(const std::string& name, const std::string& cause) {
    return "Damaged entry : " + name + "\r\n\r\n" + cause + " !\r\n\r\nCancel processing ?";
}

const char kEndsInside[] = "The archive ends inside the data of this entry";
const char kStoredSizes[] = "Stored data and file size differ";

std::uint32_t Crc(const std::string& bytes) { return platform::Crc32(0, bytes.data(), bytes.size()); }

TEST_F(ExtractFixture, DamagedEntriesAreNamedAndNeverVerified) {
    struct Case {
        const char* what;
        testzip::Member entry;
        const char* cause;
    };
    std::vector<Case> cases;
    {
        // A compressed size of 2 GiB and more once read nothing: CRC 0 matched.
        testzip::Member e = Stored("huge.txt", testzip::DeflateStoredBlocks("hello"));
        e.method = 8;
        e.compressedSize = 0x80000000u + static_cast<std::uint32_t>(e.data.size());
        e.uncompressedSize = 5;
        e.crc = 0;
        cases.push_back({"2 GiB compressed size", e, kEndsInside});
        e.compressedSize = 0xFFFFFFFFu;
        e.crc = Crc("hello");
        cases.push_back({"4 GiB compressed size, right CRC", e, kEndsInside});
    }
    {
        // A stored entry longer than its size once verified by its first bytes.
        testzip::Member e = Stored("stored.txt", "12345");
        e.uncompressedSize = 3;
        e.crc = Crc("123");
        cases.push_back({"stored, longer than its size", e, kStoredSizes});
        e = Stored("plain12.txt", std::string(15, 'p'));
        e.uncompressedSize = 3;
        e.crc = Crc("ppp");
        cases.push_back({"stored, 12 more but not encrypted", e, kStoredSizes});
        e = Stored("short.txt", "ab");
        e.uncompressedSize = 5;
        cases.push_back({"stored, shorter than its size", e, kStoredSizes});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenArchive({c.entry});
        user.ExpectBox(Damaged(c.entry.name, c.cause), IDNO);
        EXPECT_FALSE(TestAll());
        user.ExpectBox(Damaged(c.entry.name, c.cause), IDNO);
        EXPECT_FALSE(ExtractAll());
        EXPECT_FALSE(fs::exists(out() + "/" + c.entry.name));
        zip.Close();
    }
}

TEST_F(ExtractFixture, UnreadableDataNamesTheEntryAndCancelStops) {
    OpenArchive({Stored("first.txt", std::string(5000, 'f')), Stored("second.txt", "s")});
    {
        platform::faults::ScopedFaults faults;
        // Local header and name, then the first read of the data fails.
        platform::faults::FailReadAt(3);
        user.ExpectBox(Damaged("first.txt", "Read error : Input/output error"), IDYES);
        EXPECT_FALSE(ExtractAll());
    }
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
    EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNO);
    // No part of the entry and nothing after it.
    EXPECT_EQ(FilesBelow(out()), std::vector<std::string>{});
    // The same archive read without a fault is sound.
    EXPECT_TRUE(TestAll());
}

TEST_F(ExtractFixture, StubInFrontWithoutAdjustedOffsetsIsRead) {
    std::string stub(3000, '\0');
    stub.replace(0, 2, "MZ");
    const std::string zipBytes =
        testzip::Build({Stored("one.txt", "first entry"), Stored("sub/two.txt", std::string(10000, 't'))}).bytes;
    for (const char* name : {"prefixed.zip", "SETUP.EXE"}) {
        SCOPED_TRACE(name);
        WriteFile(dir.file(name), stub + zipBytes);
        ASSERT_TRUE(zip.Open(dir.file(name)));
        ASSERT_TRUE(zip.CatalogueValid);
        ASSERT_EQ(zip.Count(), 2u);
        EXPECT_EQ(zip.IsSfx, std::string(name) == "SETUP.EXE");
        if (zip.IsSfx) {
            EXPECT_EQ(zip.SfxLength, 3000u);
        }
        EXPECT_TRUE(TestAll());
        EXPECT_TRUE(ExtractAll());
        EXPECT_EQ(ReadFile(out() + "/one.txt"), "first entry");
        EXPECT_EQ(ReadFile(out() + "/sub/two.txt"), std::string(10000, 't'));
        zip.Close();
        fs::remove_all(out());
    }
}

}  // namespace
