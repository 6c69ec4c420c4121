// Exact entry times: the extended timestamp and NTFS fields read in preference
// to the DOS stamp, the fields as new entries carry them, and what the
// accessors and comparisons make of them in different time zones.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/entry_times.h"
#include "engine/zip_file.h"
#include "platform/dostime.h"
#include "test_support/time_zone.h"
#include "archive_fixture.h"

namespace {

using test_support::ZoneGuard;

constexpr std::time_t kOdd = 1700000001;  // 2023-11-14 22:13:21 UTC, an odd second

std::string Le16Text(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32Text(std::uint32_t v) { return Le16Text(static_cast<std::uint16_t>(v)) + Le16Text(v >> 16); }
std::string Le64Text(std::uint64_t v) { return Le32Text(static_cast<std::uint32_t>(v)) + Le32Text(v >> 32); }
std::string BlockText(std::uint16_t id, const std::string& data) {
    return Le16Text(id) + Le16Text(static_cast<std::uint16_t>(data.size())) + data;
}
// An extended timestamp field with these flags and times.
std::string Ut(char flags, const std::string& times) { return BlockText(0x5455, std::string(1, flags) + times); }
// An NTFS field with the three times (mtime, atime, ctime) in 100 ns steps since 1601.
std::string Ntfs(std::uint64_t steps) {
    return BlockText(0x000a, std::string(4, '\0') + Le16Text(1) + Le16Text(24) + Le64Text(steps) + Le64Text(steps) +
                                 Le64Text(steps));
}
std::uint64_t FileTimeOf(std::time_t when) { return (static_cast<std::uint64_t>(when) + 11644473600ull) * 10000000ull; }

TEST(ExactModificationTime, FromTheExtendedFieldElseTheNtfsField) {
    struct Case {
        const char* what;
        std::string extra;
        std::optional<std::time_t> expected;
    };
    const Case cases[] = {
        {"no extra field", "", std::nullopt},
        {"central form", Ut(3, Le32Text(kOdd)), kOdd},
        {"local form, access time behind", Ut(3, Le32Text(kOdd) + Le32Text(kOdd + 50)), kOdd},
        {"after another field", BlockText(0x7875, "\x01\x04\0\0\0\0\x04\0\0\0\0") + Ut(1, Le32Text(kOdd)), kOdd},
        {"before 1970", Ut(1, Le32Text(static_cast<std::uint32_t>(-86400))), -86400},
        {"access time only", Ut(2, Le32Text(kOdd)), std::nullopt},
        {"flag without the time", Ut(1, ""), std::nullopt},
        {"field running past the extra field", Le16Text(0x5455) + Le16Text(9) + "\x01" + Le32Text(kOdd),
         std::nullopt},
        {"NTFS", Ntfs(FileTimeOf(kOdd) + 9999999), kOdd},
        {"NTFS without a time", Ntfs(0), std::nullopt},
        {"NTFS cut short", BlockText(0x000a, std::string(4, '\0') + Le16Text(1) + Le16Text(24) + Le64Text(1)),
         std::nullopt},
        {"both: the extended field wins", Ntfs(FileTimeOf(kOdd + 7)) + Ut(1, Le32Text(kOdd)), kOdd},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::ExactModificationTime(c.extra), c.expected) << c.what;
}

TEST(TimestampBlocks, AsNewEntriesCarryThem) {
    EXPECT_EQ(engine::CentralTimestampBlock(kOdd), Ut(3, Le32Text(kOdd)));
    EXPECT_EQ(engine::LocalTimestampBlock(kOdd, kOdd + 4), Ut(3, Le32Text(kOdd) + Le32Text(kOdd + 4)));
    // Beyond 2038 the field cannot hold the time: the DOS stamp alone stands.
    EXPECT_EQ(engine::CentralTimestampBlock(std::time_t{1} << 32), "");
    EXPECT_EQ(engine::LocalTimestampBlock(kOdd, std::time_t{1} << 32), "");

    // The local form takes the central one's place; other fields stay where they are.
    const std::string other = BlockText(0x9901, "AE\x02\0");
    EXPECT_EQ(engine::LocalExtraWithTimes(engine::CentralTimestampBlock(kOdd) + other, kOdd + 4),
              engine::LocalTimestampBlock(kOdd, kOdd + 4) + other);
    EXPECT_EQ(engine::LocalExtraWithTimes(other, kOdd), other);
    const std::string damaged = engine::CentralTimestampBlock(kOdd) + "\x01";
    EXPECT_EQ(engine::LocalExtraWithTimes(damaged, kOdd), damaged);
}

// Exact times compare to the second in every zone; DOS stamps in local time
// and in two-second steps.
TEST(FileNewerThanEntry, ExactTimesAndDosStamps) {
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"}) {
        ZoneGuard guard(zone);
        SCOPED_TRACE(zone);
        const platform::DosDateTime stamp = platform::UnixToDos(kOdd);  // holds kOdd - 1
        engine::CentralHeader header;
        header.date = stamp.date;
        header.time = stamp.time;
        const std::string exact = engine::CentralTimestampBlock(kOdd);
        struct Case {
            const std::string* extra;
            std::time_t file;
            bool evenSeconds;
            bool newer;
        };
        const std::string none;
        const Case cases[] = {
            {&exact, kOdd, false, false},    {&exact, kOdd + 1, false, true}, {&exact, kOdd - 1, false, false},
            {&exact, kOdd + 1, true, true},  {&none, kOdd - 1, false, false}, {&none, kOdd, false, true},
            {&none, kOdd, true, false},      {&none, kOdd + 1, true, true},
        };
        for (const auto& c : cases)
            EXPECT_EQ(engine::FileNewerThanEntry(header, *c.extra, c.file, c.evenSeconds), c.newer)
                << "file " << c.file - kOdd << " s, exact " << !c.extra->empty() << ", even " << c.evenSeconds;
    }
}

class TimedArchive : public ::testing::Test {
protected:
    void SetUp() override {
        ZoneGuard utc("UTC");
        testzip::Member exact{"exact.txt", "12345"};
        exact.extra = engine::CentralTimestampBlock(kOdd);
        testzip::Member dos{"dos.txt", "12345"};  // 2021-06-15 13:45:30, no exact time
        path_ = dir_.Write("t.zip", testzip::Build({exact, dos}).bytes);
        ASSERT_TRUE(zip_.Open(path_));
    }
    testzip::TempDir dir_;
    std::string path_;
    engine::TZipFile zip_;
};

// The list and the info panel show an exact time in the zone of the moment;
// a DOS stamp as stored.
TEST_F(TimedArchive, AccessorsShowTheExactTimeInTheLocalZone) {
    struct Case {
        const char* zone;
        const char* date;
        const char* time;
    };
    for (const Case& c : {Case{"UTC", "2023-11-14", "22:13:21"}, Case{"Asia/Tokyo", "2023-11-15", "07:13:21"},
                          Case{"America/New_York", "2023-11-14", "17:13:21"}}) {
        ZoneGuard guard(c.zone);
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(zip_.EntryDateText(0), c.date);
        EXPECT_EQ(zip_.EntryTimeText(0), c.time);
        EXPECT_EQ(platform::FormatDosDate(zip_.EntryShownStamp(0)), c.date);
        EXPECT_EQ(platform::FormatDosTime(zip_.EntryShownStamp(0)).substr(0, 5), std::string(c.time).substr(0, 5));
        EXPECT_EQ(zip_.EntryDateText(1), "2021-06-15");
        EXPECT_EQ(zip_.EntryTimeText(1), "13:45:30");
        EXPECT_EQ(platform::FormatDosTime(zip_.EntryShownStamp(1)), "13:45:30");
    }
}

// The check whether a file written back changed: an exact entry time against
// the file's to the second, in any zone.
TEST_F(TimedArchive, EntryChangedComparesTheExactTime) {
    ZoneGuard tokyo("Asia/Tokyo");
    const std::string file = dir_.Write("exact.txt", "12345");
    platform::SetFileModificationTime(file, kOdd);
    EXPECT_FALSE(zip_.EntryChanged(0, file));
    platform::SetFileModificationTime(file, kOdd - 1);  // the same DOS stamp, another second
    EXPECT_TRUE(zip_.EntryChanged(0, file));
}

}  // namespace
