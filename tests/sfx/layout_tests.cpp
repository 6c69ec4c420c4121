// Reading the layout of archives with and without a program in front, and of
// damaged ones: each case is a small archive shaped byte by byte.
#include <gtest/gtest.h>

#include <functional>

#include "sfx/memory_source.h"
#include "sfx/zip_layout.h"
#include "test_support/zip_builder.h"

namespace {

using sfx::LayoutError;

const std::string kProgram(1000, 'M');  // stands for a self-extractor

std::vector<testzip::Member> TwoMembers() { return {{"docs/readme.txt", "read me\n"}, {"data.bin", "0123456789"}}; }

std::string Plain() { return testzip::Build(TwoMembers()).bytes; }
std::string Zip64() { return testzip::Build(TwoMembers(), "", "", 0, 0, true).bytes; }

struct LayoutCase {
    const char* name;
    std::function<std::string()> bytes;
    LayoutError error;
    std::int64_t shift = 0;
    std::uint64_t archiveStart = 0;
    std::size_t badEntry = 0;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ReadsOrRefuses) {
    const LayoutCase& c = GetParam();
    sfx::MemorySource source(c.bytes());
    sfx::Layout layout;
    const sfx::LayoutResult result = sfx::ReadLayout(source, layout);
    ASSERT_EQ(result.error, c.error) << sfx::DescribeLayoutError(result, layout);
    if (c.error != LayoutError::kNone) {
        if (c.error == LayoutError::kLocalHeaderDamaged || c.error == LayoutError::kDataOutside ||
            c.error == LayoutError::kZip64FieldMissing) {
            EXPECT_EQ(result.entry, c.badEntry);
        }
        return;
    }
    EXPECT_EQ(layout.shift, c.shift);
    EXPECT_EQ(layout.archiveStart, c.archiveStart);
    // Every entry's data is where its local header says.
    std::string all = c.bytes();
    for (const auto& e : layout.entries) {
        ASSERT_LE(e.dataAt + e.packedSize, all.size());
        EXPECT_EQ(all.compare(e.localAt, 4, "PK\x03\x04"), 0) << e.name;
        EXPECT_EQ(e.dataAt, e.localAt + sfx::kLocalHeaderSize + e.name.size());
    }
}

std::string WithEndField(std::string bytes, std::size_t field, std::uint16_t value) {
    const std::size_t end = bytes.rfind("PK\x05\x06");
    testzip::PutLe16(bytes, end + field, value);
    return bytes;
}

std::string WithEndField32(std::string bytes, std::size_t field, std::uint32_t value) {
    const std::size_t end = bytes.rfind("PK\x05\x06");
    testzip::PutLe32(bytes, end + field, value);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, LayoutTest,
    ::testing::Values(
        LayoutCase{"plain", Plain, LayoutError::kNone},
        LayoutCase{"empty", [] { return testzip::Build({}).bytes; }, LayoutError::kNone},
        // The bytes PK 5 6 inside the comment are no end record: their comment
        // length does not reach the end of the file.
        LayoutCase{"signature in the comment",
                   [] { return testzip::Build(TwoMembers(), "see PK\x05\x06 inside").bytes; },
                   LayoutError::kNone},
        LayoutCase{"bytes after the end record", [] { return Plain() + "trailing"; }, LayoutError::kNone},
        LayoutCase{"program in front, offsets adjusted",
                   [] { return testzip::Build(TwoMembers(), "", kProgram).bytes; }, LayoutError::kNone, 0, 1000},
        LayoutCase{"program in front, offsets not adjusted", [] { return kProgram + Plain(); }, LayoutError::kNone,
                   1000, 1000},
        LayoutCase{"empty archive behind a program", [] { return testzip::Build({}, "", kProgram).bytes; },
                   LayoutError::kNone, 0, 1000},
        LayoutCase{"split-archive marker belongs to the archive",
                   [] { return testzip::Build(TwoMembers(), "", "PK\x07\x08").bytes; }, LayoutError::kNone, 0, 0},
        LayoutCase{"no end record", [] { return std::string(5000, 'x'); }, LayoutError::kNoEndRecord},
        LayoutCase{"shorter than an end record", [] { return std::string("PK\x05\x06", 4); },
                   LayoutError::kNoEndRecord},
        LayoutCase{"part of a disk set", [] { return WithEndField(Plain(), 4, 1); }, LayoutError::kSpanned},
        LayoutCase{"entries on other disks", [] { return WithEndField(Plain(), 10, 3); }, LayoutError::kSpanned},
        LayoutCase{"zip64", Zip64, LayoutError::kNone},
        LayoutCase{"zip64 behind a program, offsets adjusted",
                   [] { return testzip::Build(TwoMembers(), "", kProgram, 0, 0, true).bytes; }, LayoutError::kNone, 0,
                   1000},
        LayoutCase{"zip64 behind a program, offsets not adjusted", [] { return kProgram + Zip64(); },
                   LayoutError::kNone, 1000, 1000},
        LayoutCase{"zip64 record on another disk",
                   [] {
                       auto built = testzip::Build(TwoMembers(), "", "", 0, 0, true);
                       testzip::PutLe32(built.bytes, built.zip64RecordOffset + 16, 1);
                       return built.bytes;
                   },
                   LayoutError::kSpanned},
        LayoutCase{"zip64 record damaged",
                   [] {
                       auto built = testzip::Build(TwoMembers(), "", "", 0, 0, true);
                       built.bytes[built.zip64RecordOffset + 3] = 'X';
                       return built.bytes;
                   },
                   LayoutError::kZip64Damaged},
        LayoutCase{"a locator without its record",
                   [] {
                       std::string b = Plain();
                       const std::size_t end = b.rfind("PK\x05\x06");
                       return b.substr(0, end) + std::string("PK\x06\x07", 4) + std::string(16, '\0') + b.substr(end);
                   },
                   LayoutError::kZip64Damaged},
        LayoutCase{"escape value without the zip64 field",
                   [] {
                       auto built = testzip::Build(TwoMembers());
                       testzip::PutLe32(built.bytes, built.centralHeaders[1] + 24, 0xFFFFFFFF);
                       return built.bytes;
                   },
                   LayoutError::kZip64FieldMissing, 0, 0, 1},
        LayoutCase{"central header signature damaged",
                   [] {
                       auto built = testzip::Build(TwoMembers());
                       built.bytes[built.centralHeaders[1]] = 'X';
                       return built.bytes;
                   },
                   LayoutError::kDirectoryDamaged},
        LayoutCase{"more entries than the directory holds", [] { return WithEndField(WithEndField(Plain(), 8, 9), 10, 9); },
                   LayoutError::kDirectoryDamaged},
        LayoutCase{"directory larger than the file", [] { return WithEndField32(Plain(), 12, 0x7FFFFFFF); },
                   LayoutError::kDirectoryDamaged},
        LayoutCase{"directory offset past its place", [] { return WithEndField32(Plain(), 16, 0x10000); },
                   LayoutError::kDirectoryDamaged},
        LayoutCase{"local header missing",
                   [] {
                       std::string b = Plain();
                       b[b.find("PK\x03\x04", 1)] = 'X';  // the second entry's
                       return b;
                   },
                   LayoutError::kLocalHeaderDamaged, 0, 0, 1},
        LayoutCase{"data running into the directory",
                   [] {
                       auto built = testzip::Build(TwoMembers());
                       testzip::PutLe32(built.bytes, built.centralHeaders[0] + 20, 5000);
                       return built.bytes;
                   },
                   LayoutError::kDataOutside, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

TEST(LayoutTest, EntryFieldsAndComment) {
    std::vector<testzip::Member> members = TwoMembers();
    members[0].comment = "first";
    members[1].external = 0x21;
    sfx::MemorySource source(testzip::Build(members, "archive comment").bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.comment, "archive comment");
    EXPECT_EQ(layout.entries[0].name, "docs/readme.txt");
    EXPECT_EQ(layout.entries[0].comment, "first");
    EXPECT_EQ(layout.entries[1].externalAttributes, 0x21u);
    EXPECT_EQ(layout.entries[1].size, 10u);
}

TEST(LayoutTest, Zip64SizesAndOffsetsComeFromTheirFields) {
    const auto built = testzip::Build(TwoMembers(), "", "", 0, 0, true);
    sfx::MemorySource source(built.bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    ASSERT_TRUE(layout.zip64);
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.entries[1].size, 10u);
    EXPECT_EQ(layout.entries[1].packedSize, 10u);
    // The offsets to rewrite when the archive moves: each local header's in its
    // Zip64 field, the directory's in the Zip64 end record (the end record
    // holds the escape value), the record's in the locator.
    const sfx::Entry& second = layout.entries[1];
    EXPECT_EQ(second.localOffset.width, 8u);
    EXPECT_EQ(second.localOffset.at, built.centralHeaders[1] + sfx::kCentralHeaderSize + second.name.size() + 4 + 16);
    EXPECT_EQ(second.localOffset.stored, second.localAt);
    EXPECT_EQ(layout.directoryOffset.width, 0u);
    EXPECT_EQ(layout.zip64DirectoryOffset.width, 8u);
    EXPECT_EQ(layout.zip64DirectoryOffset.stored, built.centralOffset);
    EXPECT_EQ(layout.zip64RecordOffset.stored, built.zip64RecordOffset);
}

TEST(LayoutTest, ExtendedTimeStamp) {
    std::vector<testzip::Member> members = TwoMembers();
    // Flags 1 (modification time present), then the time: 2021-01-01 00:00:00 UTC.
    members[0].extra = std::string("UT\x05\x00\x01", 5) + std::string("\x00\x66\xEE\x5F", 4);
    sfx::MemorySource source(testzip::Build(members).bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    EXPECT_EQ(sfx::ExtendedModificationTime(layout.entries[0]), 1609459200);
    EXPECT_FALSE(sfx::ExtendedModificationTime(layout.entries[1]));
}

// Without the extended field, the NTFS field's modification time (100 ns
// steps since 1601) serves; the extended field comes first where both are.
TEST(LayoutTest, NtfsTimeStamp) {
    auto le64 = [](std::uint64_t v) {
        std::string out;
        for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
        return out;
    };
    const std::uint64_t steps = (1609459201ull + 11644473600ull) * 10000000ull + 1234567;  // 2021-01-01 00:00:01 UTC
    const std::string ntfs = std::string("\x0a\x00\x20\x00", 4) + std::string(4, '\0') + std::string("\x01\x00\x18\x00", 4) +
                             le64(steps) + le64(steps) + le64(steps);
    std::vector<testzip::Member> members = TwoMembers();
    members[0].extra = ntfs;
    members[1].extra = ntfs + std::string("UT\x05\x00\x01", 5) + std::string("\x00\x66\xEE\x5F", 4);
    sfx::MemorySource source(testzip::Build(members).bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    EXPECT_EQ(sfx::ExtendedModificationTime(layout.entries[0]), 1609459201);
    EXPECT_EQ(sfx::ExtendedModificationTime(layout.entries[1]), 1609459200);
}

TEST(LayoutTest, NamesAreShownSafely) {
    std::vector<testzip::Member> members = {{"esc\x1b[2Jname", "x"}, {"caf\x82.txt", "y"}};
    sfx::MemorySource source(testzip::Build(members).bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    EXPECT_EQ(sfx::DisplayName(layout.entries[0]), "esc?[2Jname");
    EXPECT_EQ(sfx::DisplayName(layout.entries[1]), "caf\xC3\xA9.txt");  // CP437 0x82 is e acute
}

}  // namespace
