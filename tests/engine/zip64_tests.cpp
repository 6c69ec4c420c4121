// The Zip64 records: the extended information field of central and local
// headers, the Zip64 end record and its locator, read from hand-built bytes and
// written back. Sizes and offsets beyond 4 GiB live in the records only; no
// test here writes gigabytes.
#include <gtest/gtest.h>

#include "engine/byte_order.h"
#include "engine/zip64_records.h"
#include "engine/zip_file.h"
#include "archive_fixture.h"

namespace {

using namespace engine;
using testzip::Build;
using testzip::Member;

constexpr std::uint64_t kFiveGiB = 5ull << 30;
// Another tool's block of one byte, which stays in front of the Zip64 field.
const std::string kOther("UT\x01\x00\x07", 5);

std::string Le64(std::uint64_t v) {
    std::string s(8, '\0');
    PutLe64(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string Zip64Field(const std::string& data) {
    std::string block("\x01\x00", 2);
    testzip::Le16(block, static_cast<std::uint32_t>(data.size()));
    return block + data;
}

// The archive `b` with a Zip64 end record and locator in front of its end
// record, whose counts and offset become markers.
// `b` with a Zip64 end record and locator; the classic end record holds the
// markers, or (as some writers leave it) the values themselves.
std::string WithZip64End(const testzip::Built& b, std::uint64_t entries, bool markers = true) {
    std::string front = b.bytes.substr(0, b.endOffset);
    std::string end = b.bytes.substr(b.endOffset);
    std::string record = "PK\x06\x06" + Le64(44);
    record += std::string("\x2D\x03\x2D\x00", 4) + std::string(8, '\0');
    record += Le64(entries) + Le64(entries) + Le64(b.endOffset - b.centralOffset) + Le64(b.centralOffset);
    std::string locator = std::string("PK\x06\x07", 4) + std::string(4, '\0') + Le64(front.size());
    testzip::Le32(locator, 1);
    if (markers) {
        testzip::PutLe16(end, 8, 0xFFFF);
        testzip::PutLe16(end, 10, 0xFFFF);
        testzip::PutLe32(end, 16, 0xFFFFFFFF);
    }
    return front + record + locator + end;
}

struct CentralCase {
    const char* label;
    std::uint64_t uncompressed, compressed, offset;
    std::string field;  // the Zip64 field expected, empty for none
};

TEST(Zip64Records, CentralFieldHoldsTheValuesBeyond32BitsInTheirOrder) {
    const std::uint64_t m = 0xFFFFFFFF;
    const CentralCase cases[] = {
        {"all fit", 10, 5, m - 1, ""},
        {"uncompressed", kFiveGiB, 5, 0, Zip64Field(Le64(kFiveGiB))},
        {"compressed", 10, kFiveGiB, 0, Zip64Field(Le64(kFiveGiB))},
        {"offset", 10, 5, kFiveGiB + 1, Zip64Field(Le64(kFiveGiB + 1))},
        {"the marker value itself", m, 5, 0, Zip64Field(Le64(m))},
        {"all three", kFiveGiB, kFiveGiB - 1, kFiveGiB + 2,
         Zip64Field(Le64(kFiveGiB) + Le64(kFiveGiB - 1) + Le64(kFiveGiB + 2))},
    };
    for (const auto& c : cases) {
        CentralHeader h;
        h.uncompressedSize = c.uncompressed;
        h.compressedSize = c.compressed;
        h.localHeaderOffset = c.offset;
        EXPECT_EQ(CentralZip64Block(h), c.field) << c.label;
        EXPECT_EQ(NeedsZip64Field(h), !c.field.empty()) << c.label;

        // Read back from what is written, the values come out again.
        TZipEntry entry;
        entry.Central = h;
        entry.SetStoredName("N");
        entry.Central.nameLength = 1;
        entry.SetExtra(kOther);
        entry.Central.extraLength = 5;
        const std::string record = CentralRecordBytes(entry);
        CentralHeaderBytes raw;
        std::copy_n(record.begin(), raw.size(), raw.begin());
        CentralHeader back = ParseCentralHeader(raw);
        std::string extra = record.substr(kCentralHeaderSize + 1, back.extraLength);
        EXPECT_EQ(extra, kOther + c.field) << c.label << ": the Zip64 field behind the others";
        EXPECT_EQ(back.versionNeeded, c.field.empty() ? 0 : kVersionNeededZip64) << c.label;
        ApplyCentralZip64(back, extra);
        EXPECT_EQ(back.uncompressedSize, c.uncompressed) << c.label;
        EXPECT_EQ(back.compressedSize, c.compressed) << c.label;
        EXPECT_EQ(back.localHeaderOffset, c.offset) << c.label;
        EXPECT_EQ(extra, kOther) << c.label;
        EXPECT_EQ(back.extraLength, 5) << c.label;
    }
}

TEST(Zip64Records, AClassicEntryIsWrittenAsBefore) {
    TZipEntry entry;
    entry.Central.versionMadeBy = 0x14;
    entry.Central.versionNeeded = 0x14;
    entry.Central.compressedSize = 0xFFFFFFFE;
    entry.Central.uncompressedSize = 7;
    entry.Central.localHeaderOffset = 1234;
    entry.SetStoredName("A.TXT");
    entry.Central.nameLength = 5;
    entry.SetComment("note");
    entry.Central.commentLength = 4;
    const auto header = SerializeCentralHeader(entry.Central);
    EXPECT_EQ(CentralRecordBytes(entry), std::string(header.begin(), header.end()) + "A.TXTnote");
    EXPECT_EQ(LocalRecordHead(entry, false).size(), kLocalHeaderSize + 5);
}

TEST(Zip64Records, ReadingTakesOnlyTheMarkedFieldsAndDropsTheField) {
    // Marked uncompressed size and offset: the field holds these two, in order.
    CentralHeader h;
    h.uncompressedSize = 0xFFFFFFFF;
    h.compressedSize = 100;
    h.localHeaderOffset = 0xFFFFFFFF;
    std::string extra = kOther + Zip64Field(Le64(kFiveGiB) + Le64(kFiveGiB + 7));
    h.extraLength = static_cast<std::uint16_t>(extra.size());
    ApplyCentralZip64(h, extra);
    EXPECT_EQ(h.uncompressedSize, kFiveGiB);
    EXPECT_EQ(h.compressedSize, 100u);
    EXPECT_EQ(h.localHeaderOffset, kFiveGiB + 7);
    EXPECT_EQ(extra, kOther);
    EXPECT_EQ(h.extraLength, 5);

    // A field too short for what is marked gives what it holds; a marker
    // without a field is the size it says.
    CentralHeader cut;
    cut.uncompressedSize = cut.compressedSize = 0xFFFFFFFF;
    std::string shortField = Zip64Field(Le64(kFiveGiB));
    ApplyCentralZip64(cut, shortField);
    EXPECT_EQ(cut.uncompressedSize, kFiveGiB);
    EXPECT_EQ(cut.compressedSize, 0xFFFFFFFFu);
    CentralHeader bare;
    bare.compressedSize = 0xFFFFFFFF;
    std::string none;
    ApplyCentralZip64(bare, none);
    EXPECT_EQ(bare.compressedSize, 0xFFFFFFFFu);
}

TEST(Zip64Records, LocalHeadersMarkBothSizes) {
    TZipEntry entry;
    entry.Central.uncompressedSize = kFiveGiB;
    entry.Central.compressedSize = 1000;
    entry.SetStoredName("BIG");
    entry.Central.nameLength = 3;
    const std::string head = LocalRecordHead(entry, true);
    ASSERT_EQ(head.size(), kLocalHeaderSize + 3 + kZip64LocalBlockSize);
    LocalHeaderBytes raw;
    std::copy_n(head.begin(), raw.size(), raw.begin());
    LocalHeader local = ParseLocalHeader(raw);
    EXPECT_EQ(local.versionNeeded, kVersionNeededZip64);
    EXPECT_EQ(local.uncompressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(local.compressedSize, 0xFFFFFFFFu) << "both, as the local field must hold both";
    const std::string extra = head.substr(kLocalHeaderSize + 3);
    EXPECT_EQ(extra, Zip64Field(Le64(kFiveGiB) + Le64(1000)));
    EXPECT_TRUE(HasZip64Block(extra));
    ApplyLocalZip64(local, extra);
    EXPECT_EQ(local.uncompressedSize, kFiveGiB);
    EXPECT_EQ(local.compressedSize, 1000u);

    EXPECT_FALSE(LocalNeedsZip64(0xFFFFFFFE));
    EXPECT_TRUE(LocalNeedsZip64(0xFFFFFFFF));
}

TEST(Zip64Records, EndRecordNeedsZip64ForWhatDoesNotFit) {
    EndRecord end;
    EXPECT_FALSE(DirectoryNeedsZip64(end, false));
    EXPECT_TRUE(DirectoryNeedsZip64(end, true)) << "an entry with a Zip64 field";
    end.entriesOnThisDisk = end.totalEntries = 0xFFFF;
    EXPECT_TRUE(DirectoryNeedsZip64(end, false)) << "65,535 is the marker";
    end.entriesOnThisDisk = end.totalEntries = 0xFFFE;
    end.centralDirectoryOffset = 0xFFFFFFFF;
    EXPECT_TRUE(DirectoryNeedsZip64(end, false));
    end.centralDirectoryOffset = 0;
    end.centralDirectorySize = kFiveGiB;
    EXPECT_TRUE(DirectoryNeedsZip64(end, false));
}

class Zip64Open : public ::testing::Test {
protected:
    testzip::TempDir dir_;
    testzip::User user_;
    TZipFile zip_;
};

TEST_F(Zip64Open, TheZip64EndRecordGivesTheCountsAndTheDirectory) {
    auto b = Build(testzip::ThreeMembers(), "the comment");
    ASSERT_TRUE(zip_.Open(dir_.Write("z64.zip", WithZip64End(b, 3))));
    EXPECT_TRUE(zip_.CatalogueValid);
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(1), "DOCS\\READ.ME");
    EXPECT_EQ(zip_.EndRecord.entriesOnThisDisk, 3u);
    EXPECT_EQ(zip_.EndRecord.centralDirectoryOffset, b.centralOffset);
    ASSERT_NE(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(*zip_.ArchiveComment(), "the comment");
}

TEST_F(Zip64Open, AStubInFrontThatMovedTheZip64EndRecordIsFollowed) {
    // The locator names the record's place without the stub: it lies right in front of the locator.
    auto b = Build(testzip::ThreeMembers(), "", std::string(300, 'M'));
    std::string bytes = WithZip64End(b, 3);
    const std::size_t locator = bytes.size() - 22 - 20;
    testzip::PutLe32(bytes, locator + 8, static_cast<std::uint32_t>(b.endOffset - 300));
    ASSERT_TRUE(zip_.Open(dir_.Write("moved.zip", bytes)));
    EXPECT_TRUE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 3u);
}

TEST_F(Zip64Open, AStubPutInFrontWithoutAdjustingIsMeasuredFromTheZip64EndRecord) {
    // A program of 713 bytes in front of an archive whose every offset (the
    // locator's too) counts from the archive's own start: the directory ends
    // where the Zip64 end record starts, whether or not the classic record
    // holds markers.
    const std::string stub = "MZ" + std::string(711, '\x90');
    const auto b = Build(testzip::ThreeMembers());
    for (bool markers : {true, false}) {
        SCOPED_TRACE(markers ? "markers" : "values in the classic record");
        ASSERT_TRUE(zip_.Open(dir_.Write("stub.zip", stub + WithZip64End(b, 3, markers))));
        EXPECT_TRUE(zip_.CatalogueValid);
        ASSERT_EQ(zip_.Count(), 3u);
        EXPECT_EQ(zip_.EndRecord.centralDirectoryOffset, b.centralOffset + stub.size());
        EXPECT_EQ(zip_.Catalogue[0].Central.localHeaderOffset, stub.size());
        zip_.Close();
    }
}

TEST_F(Zip64Open, AZip64EndRecordThatIsNotThereLeavesTheMarkersAndTheDamage) {
    auto b = Build(testzip::ThreeMembers());
    std::string bytes = WithZip64End(b, 3);
    bytes[b.endOffset + 1] = 'X';  // the record's signature
    user_.ExpectBox("Zip Central Header Not Found !\r\n\r\n0 Files found !\r\n\r\nEnd file header reports 65535 Files in "
                    "zip !\r\n\r\nUse rebuild using local information menu item to repair !");
    EXPECT_TRUE(zip_.Open(dir_.Write("broken.zip", bytes)));
    EXPECT_FALSE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 0u);
}

TEST_F(Zip64Open, SizesAndOffsetsComeFromTheExtendedInformationField) {
    Member big{"BIG", "x"};
    big.extra = Zip64Field(Le64(kFiveGiB) + Le64(kFiveGiB + 3));
    auto e = Build({big, {"SMALL", "y"}});
    testzip::PutLe32(e.bytes, e.centralHeaders[0] + 20, 0xFFFFFFFF);
    testzip::PutLe32(e.bytes, e.centralHeaders[0] + 24, 0xFFFFFFFF);
    ASSERT_TRUE(zip_.Open(dir_.Write("big.zip", e.bytes)));
    ASSERT_EQ(zip_.Count(), 2u);
    EXPECT_EQ(zip_.EntrySize(0), kFiveGiB);
    EXPECT_EQ(zip_.EntryPackedSize(0), kFiveGiB + 3);
    EXPECT_TRUE(zip_.Catalogue[0].Extra().empty()) << "the field is the encoding, not the entry's";
    EXPECT_EQ(zip_.EntrySize(1), 1u);
}

// Values beyond 32 bits written back: the directory of an archive whose
// catalogue says so gets them in Zip64 fields and a Zip64 end record, and reads
// back the same. (The data stays where it is; only the records are looked at.)
TEST_F(Zip64Open, ADirectoryWrittenWithWideValuesReadsBackTheSame) {
    ASSERT_TRUE(zip_.Open(dir_.Write("w.zip", Build(testzip::ThreeMembers()).bytes)));
    zip_.Catalogue[0].Central.uncompressedSize = kFiveGiB;
    zip_.Catalogue[1].Central.localHeaderOffset = kFiveGiB + 9;
    const std::uint64_t third = zip_.Catalogue[2].Central.localHeaderOffset;
    zip_.CentralDirty = true;
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();

    const std::string bytes = dir_.Read("w.zip");
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t directory = bytes.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    EXPECT_EQ(GetLe32(p + directory + 24), 0xFFFFFFFFu) << "the uncompressed size is marked";
    EXPECT_EQ(GetLe32(p + directory + 20), 7u) << "the compressed size fits";
    EXPECT_EQ(p[directory + 6], kVersionNeededZip64);
    const std::size_t end = bytes.size() - 22;
    EXPECT_EQ(bytes.substr(end - 20, 4), "PK\x06\x07") << "the locator";
    EXPECT_EQ(bytes.substr(end - 76, 4), "PK\x06\x06") << "the Zip64 end record";
    EXPECT_EQ(static_cast<unsigned char>(bytes[end - 76 + 14]), kVersionNeededZip64);
    // What fits stays in the end record.
    EXPECT_EQ(GetLe16(p + end + 10), 3);

    TZipFile again;
    ASSERT_TRUE(again.Open(dir_.Path() + "/w.zip"));
    ASSERT_EQ(again.Count(), 3u);
    EXPECT_EQ(again.EntrySize(0), kFiveGiB);
    EXPECT_EQ(again.Catalogue[1].Central.localHeaderOffset, kFiveGiB + 9);
    EXPECT_EQ(again.Catalogue[2].Central.localHeaderOffset, third);
    EXPECT_EQ(again.Catalogue[2].Central.versionNeeded, 0x14) << "an entry without wide values stays as it was";
}

TEST_F(Zip64Open, ADirectoryThatFitsAgainIsWrittenClassic) {
    // A forced Zip64 archive of small entries comes back classic once rewritten.
    Member small{"A", "abc"};
    small.extra = Zip64Field(Le64(3));
    auto b = Build({small});
    testzip::PutLe32(b.bytes, b.centralHeaders[0] + 24, 0xFFFFFFFF);
    ASSERT_TRUE(zip_.Open(dir_.Write("fz.zip", WithZip64End(b, 1))));
    EXPECT_EQ(zip_.EntrySize(0), 3u);
    zip_.SetEntryComment(0, "now");
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();
    const std::string bytes = dir_.Read("fz.zip");
    EXPECT_EQ(bytes.find("PK\x06\x06"), std::string::npos);
    EXPECT_EQ(bytes.find("PK\x06\x07"), std::string::npos);
    TZipFile again;
    ASSERT_TRUE(again.Open(dir_.Path() + "/fz.zip"));
    EXPECT_EQ(again.EntrySize(0), 3u);
    EXPECT_EQ(again.Catalogue[0].Central.extraLength, 0);
}

TEST_F(Zip64Open, MoreThan65535EntriesAreReadAndWrittenBack) {
    std::vector<Member> members;
    for (int i = 0; i < 70000; ++i) members.push_back({"f" + std::to_string(i), ""});
    auto b = Build(members);
    ASSERT_TRUE(zip_.Open(dir_.Write("many.zip", WithZip64End(b, members.size()))));
    ASSERT_EQ(zip_.Count(), 70000u);
    EXPECT_EQ(zip_.EntryName(69999), "f69999");
    zip_.SetArchiveComment("many");
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();

    const std::string bytes = dir_.Read("many.zip");
    const auto* end = reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - 22 - 4;
    EXPECT_EQ(GetLe16(end + 8), 0xFFFF) << "the count is a marker";
    TZipFile again;
    ASSERT_TRUE(again.Open(dir_.Path() + "/many.zip"));
    EXPECT_EQ(again.Count(), 70000u);
    EXPECT_EQ(again.EndRecord.totalEntries, 70000u);
}

}  // namespace
