// Damaged entries are reported by name and cause, never verified: sizes of
// 2 GiB and more, stored entries whose sizes disagree, data that does not
// expand whole, data that cannot be read; and archives behind a stub whose
// offsets were never adjusted, told from directories merely placed later.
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

// Data that does not expand whole, each with the CRC of what does come out
// (0 for nothing): no CRC tells these, the decoder's end does. Neither test
// nor extraction lets them pass; no file is made for them, and the sound
// entry after them is still reached.
TEST_F(ExtractFixture, DataThatDoesNotExpandWholeIsDamageWhateverItsCrc) {
    const std::string text(70000, 't');  // two stored blocks
    const std::string stream = testzip::DeflateStoredBlocks(text);
    struct Case {
        const char* what;
        std::uint16_t method;
        std::string data;
        std::uint32_t size;
        std::string crcOf;
        std::string cause;
    } cases[] = {
        {"random bytes", 8, "\xff\xee\x11\x22\x33", 0, "", "The compressed data is invalid"},
        {"deflate64, random bytes", 9, "\xff\xee\x11\x22\x33", 0, "", "The compressed data is invalid"},
        {"an empty body", 8, "", 0, "", "The compressed data ends before its stream is complete"},
        {"the first block only", 8, stream.substr(0, 5 + 0xFFFF), static_cast<std::uint32_t>(text.size()),
         text.substr(0, 0xFFFF), "The compressed data ends before its stream is complete"},
        {"1 GiB declared", 8, stream, std::uint32_t{1} << 30, text,
         "The data expands to less than the size of 1073741824 bytes"},
        {"bytes after the stream", 8, stream + "junk", static_cast<std::uint32_t>(text.size()), text,
         "The compressed stream ends before its size of " + std::to_string(stream.size() + 4) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testzip::Member e = Stored("bad.bin", c.data);
        e.method = c.method;
        e.uncompressedSize = c.size;
        e.crc = Crc(c.crcOf);
        OpenArchive({e, Stored("after.txt", "after")});
        user.ExpectBox(Damaged("bad.bin", c.cause), IDNO);
        EXPECT_FALSE(TestAll());
        user.ExpectBox(Damaged("bad.bin", c.cause), IDNO);
        EXPECT_FALSE(ExtractAll());
        EXPECT_EQ(FilesBelow(out()), std::vector<std::string>{"after.txt"});
        zip.Close();
        fs::remove_all(out());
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

// Stored entries followed by data descriptors whose writer left them out of
// the directory's offset: the directory lies 12 or 16 bytes later than the end
// record says, yet every local header is where it is recorded. That is no stub.
TEST_F(ExtractFixture, ADirectoryLaterThanTheEndRecordSaysKeepsTheRecordedOffsets) {
    for (bool signature : {true, false}) {
        SCOPED_TRACE(signature ? "descriptors of 16 bytes" : "descriptors of 12 bytes");
        std::vector<testzip::Member> entries{Stored("first.txt", std::string(120, 'f')),
                                             Stored("second.txt", std::string(210, 's'))};
        for (testzip::Member& e : entries) {
            std::string descriptor = signature ? std::string("PK\x07\x08", 4) : std::string();
            for (std::uint32_t v : {Crc(e.data), static_cast<std::uint32_t>(e.data.size()),
                                    static_cast<std::uint32_t>(e.data.size())})
                for (int i = 0; i < 4; ++i) descriptor += static_cast<char>(v >> (8 * i));
            e.crc = Crc(e.data);
            e.flags = 8;
            e.compressedSize = e.uncompressedSize = static_cast<std::uint32_t>(e.data.size());
            e.data += descriptor;
        }
        std::string bytes = testzip::Build(entries).bytes;
        const std::size_t offsetField = bytes.size() - 22 + 16;
        const auto uncounted = static_cast<std::uint32_t>(signature ? 16 : 12);
        std::uint32_t offset = 0;
        for (int i = 3; i >= 0; --i) offset = offset << 8 | static_cast<std::uint8_t>(bytes[offsetField + i]);
        offset -= uncounted;
        for (int i = 0; i < 4; ++i) bytes[offsetField + i] = static_cast<char>(offset >> (8 * i));
        WriteFile(dir.file("late.zip"), bytes);
        ASSERT_TRUE(zip.Open(dir.file("late.zip")));
        ASSERT_TRUE(zip.CatalogueValid);
        ASSERT_EQ(zip.Count(), 2u);
        EXPECT_TRUE(TestAll());
        EXPECT_TRUE(ExtractAll());
        EXPECT_EQ(ReadFile(out() + "/first.txt"), std::string(120, 'f'));
        EXPECT_EQ(ReadFile(out() + "/second.txt"), std::string(210, 's'));
        zip.Close();
        fs::remove_all(out());
    }
}

}  // namespace
