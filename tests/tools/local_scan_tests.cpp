// The walk over local records: sound archives, damage of every kind, and
// entries written with data descriptors.
#include <gtest/gtest.h>

#include "engine/local_scan.h"
#include "tool_fixtures.h"

namespace {

using engine::LocalScanResult;
using engine::ScanLocalHeaders;
using engine::ScanStop;
using testzip::Build;
using testzip::Member;
using tooltest::StreamedRecord;

// Checks a descriptor candidate of stored data by the data's own CRC.
engine::DescriptorCheck StoredCrcCheck(const std::string& file) {
    return [file](const engine::LocalHeader&, std::uint64_t start, std::uint32_t crc, std::uint32_t packed,
                  std::uint32_t size) {
        if (packed != size || start + packed > file.size()) return false;
        return platform::Crc32(0, file.data() + start, packed) == crc;
    };
}

class LocalScanTest : public ::testing::Test {
protected:
    LocalScanResult Scan(const std::string& bytes, std::uint64_t first = 0, engine::DescriptorCheck check = {}) {
        std::string path = dir_.Write("scan.zip", bytes);
        HFILE file = _lopen(path, OF_READ);
        EXPECT_NE(file, HFILE_ERROR);
        if (!check) check = StoredCrcCheck(bytes);
        auto result = ScanLocalHeaders(file, first, check, [this](std::size_t n) { progress_.push_back(n); });
        _lclose(file);
        return result;
    }
    testzip::TempDir dir_;
    std::vector<std::size_t> progress_;
};

TEST_F(LocalScanTest, SoundArchiveGivesRecreatedEntriesAndStopsAtTheDirectory) {
    auto members = testzip::ThreeMembers();
    members[1].comment = "gone";
    members[1].external = 0x21;
    auto built = Build(members, "", "STUB");
    auto result = Scan(built.bytes, 4);
    EXPECT_EQ(result.Stop, ScanStop::EndOfData);
    EXPECT_FALSE(result.Lost());
    EXPECT_EQ(result.StoppedAt, built.centralOffset);
    ASSERT_EQ(result.Entries.size(), 3u);
    EXPECT_EQ(progress_, (std::vector<std::size_t>{1, 2, 3}));
    const auto& e = *result.Entries[1];
    EXPECT_EQ(e.DisplayName(), "DOCS\\READ.ME");
    EXPECT_EQ(e.Central.versionMadeBy, 0x13);
    EXPECT_EQ(e.Central.hostSystem, 0);
    EXPECT_EQ(e.Central.versionNeeded, 0x14);
    EXPECT_EQ(e.Central.commentLength, 0);
    EXPECT_EQ(e.Central.externalAttributes, 0u);
    EXPECT_EQ(e.Central.compressedSize, 7u);
    EXPECT_EQ(e.Central.crc32, platform::Crc32(0, "read me", 7));
    EXPECT_EQ(e.Central.localHeaderOffset, 4u + 30 + 10 + 7);
}

// Damage at every kind of place: the scan keeps what came before and ends.
TEST_F(LocalScanTest, DamageStopsAtTheLastSoundRecord) {
    auto built = Build({{"A.TXT", "alpha"}, {"B.TXT", "bravo"}, {"C.TXT", "charlie"}});
    const std::size_t second = 30 + 5 + 5;
    const std::size_t third = second + 30 + 5 + 5;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t kept;
    };
    std::string wrapped = built.bytes;
    testzip::PutLe32(wrapped, second + 18, 0xFFFFFFF0u);  // runs past the end and wraps 32 bits
    std::string pastEnd = built.bytes;
    testzip::PutLe32(pastEnd, third + 18, static_cast<std::uint32_t>(built.bytes.size()));
    std::string garbage = built.bytes.substr(0, third) + "garbage, no record at all" + built.bytes.substr(third);
    std::string longName = built.bytes;
    testzip::PutLe16(longName, third + 26, 0xFFFF);
    const Case cases[] = {
        {"cut inside the second header", built.bytes.substr(0, second + 12), 1},
        {"cut inside the third name", built.bytes.substr(0, third + 32), 2},
        {"cut inside the third data", built.bytes.substr(0, third + 38), 2},
        {"cut one byte into a signature", built.bytes.substr(0, third + 1), 2},
        {"size wrapping a 32-bit position", wrapped, 1},
        {"size running past the file", pastEnd, 2},
        {"garbage between records", garbage, 2},
        {"name running past the file", longName.substr(0, built.centralOffset), 2},
    };
    for (const auto& c : cases) {
        auto result = Scan(c.bytes);
        EXPECT_EQ(result.Stop, ScanStop::Damaged) << c.what;
        EXPECT_EQ(result.Entries.size(), c.kept) << c.what;
        EXPECT_LE(result.StoppedAt, c.bytes.size()) << c.what;
    }
}

TEST_F(LocalScanTest, CentralDirectoryCutOffEndsCleanly) {
    auto built = Build({{"A.TXT", "alpha"}, {"B.TXT", "bravo"}});
    for (std::size_t cut : {built.centralOffset, built.centralOffset + 4, built.centralOffset + 50}) {
        auto result = Scan(built.bytes.substr(0, cut));
        EXPECT_EQ(result.Stop, ScanStop::EndOfData) << cut;
        EXPECT_EQ(result.Entries.size(), 2u) << cut;
    }
}

TEST_F(LocalScanTest, DescriptorEntriesTakeTheirSizesAndTheScanGoesOn) {
    for (bool signedDescriptor : {true, false}) {
        std::string bytes = StreamedRecord("one.txt", "first entry", signedDescriptor) +
                            StreamedRecord("two.txt", "", signedDescriptor) +
                            StreamedRecord("three.txt", "third", signedDescriptor);
        auto result = Scan(tooltest::WithEmptyEnd(bytes));
        EXPECT_EQ(result.Stop, ScanStop::EndOfData) << signedDescriptor;
        ASSERT_EQ(result.Entries.size(), 3u) << signedDescriptor;
        EXPECT_EQ(result.Entries[0]->Central.compressedSize, 11u);
        EXPECT_EQ(result.Entries[0]->Central.uncompressedSize, 11u);
        EXPECT_EQ(result.Entries[0]->Central.crc32, platform::Crc32(0, "first entry", 11));
        EXPECT_EQ(result.Entries[1]->Central.compressedSize, 0u);
        EXPECT_EQ(result.Entries[2]->DisplayName(), "three.txt");
        EXPECT_EQ(result.Entries[2]->Central.crc32, platform::Crc32(0, "third", 5));
    }
}

TEST_F(LocalScanTest, DescriptorLookalikeInsideTheDataIsPassedOver) {
    // The data holds a descriptor-shaped run followed by a local signature;
    // only the CRC check tells it from the real descriptor.
    std::string head = "0123456789";
    std::string data = head + tooltest::FakeDescriptor(static_cast<std::uint32_t>(head.size())) + "PK\x03\x04 tail";
    std::string bytes = StreamedRecord("tricky.bin", data) + StreamedRecord("next.txt", "next");
    auto result = Scan(tooltest::WithEmptyEnd(bytes));
    ASSERT_EQ(result.Entries.size(), 2u);
    EXPECT_EQ(result.Entries[0]->Central.compressedSize, data.size());
    EXPECT_EQ(result.Entries[1]->DisplayName(), "next.txt");
}

TEST_F(LocalScanTest, DescriptorThatCannotBeFoundKeepsTheEntriesBefore) {
    std::string streamed = StreamedRecord("lost.txt", "its descriptor is damaged");
    streamed[streamed.size() - 12] ^= 0x55;  // the CRC no longer matches
    std::string bytes = Build({{"A.TXT", "alpha"}}).bytes;
    bytes = bytes.substr(0, 30 + 5 + 5) + streamed;
    auto result = Scan(bytes);
    EXPECT_EQ(result.Stop, ScanStop::Unresolved);
    EXPECT_TRUE(result.Lost());
    ASSERT_EQ(result.Entries.size(), 1u);
    EXPECT_EQ(result.StoppedAt, 40u);
}

TEST_F(LocalScanTest, DescriptorAtTheVeryEndOfACutFile) {
    auto result = Scan(StreamedRecord("only.txt", "last bytes of the file"));
    EXPECT_EQ(result.Stop, ScanStop::EndOfData);
    ASSERT_EQ(result.Entries.size(), 1u);
    EXPECT_EQ(result.Entries[0]->Central.uncompressedSize, 22u);
}

}  // namespace
