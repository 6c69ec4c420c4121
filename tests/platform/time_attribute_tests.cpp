#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/attributes.h"
#include "platform/dostime.h"
#include "test_support/scratch_dir.h"
#include "test_support/time_zone.h"

namespace {

using test_support::ZoneGuard;

TEST(DosTime, PackingAndTheLocalZone) {
    ZoneGuard zone("UTC");
    // 2021-06-15 13:45:30
    platform::DosDateTime stamp{static_cast<std::uint16_t>((41 << 9) | (6 << 5) | 15),
                                static_cast<std::uint16_t>((13 << 11) | (45 << 5) | 15)};
    EXPECT_EQ(stamp.Packed(), (std::uint32_t{stamp.date} << 16) | stamp.time);
    EXPECT_EQ(platform::DosDateTime::FromPacked(stamp.Packed()), stamp);
    EXPECT_EQ(platform::FormatDosDate(stamp), "2021-06-15");
    EXPECT_EQ(platform::FormatDosTime(stamp), "13:45:30");
    auto t = platform::DosToUnix(stamp);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, 1623764730);
    EXPECT_EQ(platform::UnixToDos(*t + 1), stamp) << "odd seconds round down";
}

TEST(DosTime, OtherZonesShiftTheClock) {
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    platform::DosDateTime stamp = platform::UnixToDos(1623764730);  // 13:45:30 UTC in June = 09:45:30 EDT
    EXPECT_EQ(platform::FormatDosTime(stamp), "09:45:30");
    EXPECT_EQ(platform::DosToUnix(stamp), 1623764730);
}

TEST(DosTime, InvalidStampsAndClamping) {
    EXPECT_FALSE(platform::IsValidDos({0, 0})) << "month 0";
    EXPECT_FALSE(platform::DosToUnix({static_cast<std::uint16_t>((41 << 9) | (2 << 5) | 29), 0}).has_value());
    EXPECT_TRUE(platform::IsValidDos({static_cast<std::uint16_t>((40 << 9) | (2 << 5) | 29), 0})) << "2020 is leap";
    EXPECT_FALSE(platform::IsValidDos({static_cast<std::uint16_t>((41 << 9) | (1 << 5) | 1), static_cast<std::uint16_t>(24 << 11)}));
    EXPECT_EQ(platform::FormatDosDate({0, 0}), "1980-00-00") << "shown as stored";
    EXPECT_EQ(platform::FormatDosDate({0xFFFF, 0xFFFF}), "2107-15-31") << "every field at its widest";
    EXPECT_EQ(platform::FormatDosTime({0xFFFF, 0xFFFF}), "31:63:62") << "every field at its widest";
    EXPECT_EQ(platform::FormatDosTime({0, 0}), "00:00:00");
    ZoneGuard zone("UTC");
    EXPECT_EQ(platform::FormatDosDate(platform::UnixToDos(0)), "1980-01-01");
}

class AttributeTest : public ::testing::Test {
protected:
    std::string Make(const char* name) {
        std::string p = dir_ + name;
        std::ofstream(p) << "x";
        return p;
    }
    test_support::ScratchDir scratch_;
    const std::string dir_ = scratch_.path();
};

TEST_F(AttributeTest, HostFilesAsDosAttributes) {
    std::string plain = Make("/plain");
    std::string hidden = Make("/.hidden");
    std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(platform::DosAttributesOf(plain), platform::FA_ARCHIVE);
    EXPECT_EQ(platform::DosAttributesOf(hidden), platform::FA_ARCHIVE | platform::FA_HIDDEN);
    EXPECT_EQ(platform::DosAttributesOf(dir_), platform::FA_DIRECTORY);
    EXPECT_EQ(platform::DosAttributesOf(fifo), platform::FA_SYSTEM);
    EXPECT_FALSE(platform::DosAttributesOf(dir_ + "/missing").has_value());

    ASSERT_TRUE(platform::SetDosAttributes(plain, platform::FA_READONLY | platform::FA_ARCHIVE));
    struct stat st {};
    ::stat(plain.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    if (geteuid() != 0) {
        EXPECT_EQ(platform::DosAttributesOf(plain), platform::FA_READONLY | platform::FA_ARCHIVE);
    }
    ASSERT_TRUE(platform::SetDosAttributes(plain, platform::FA_ARCHIVE));
    ::stat(plain.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(AttributeTest, UnixPermissionsWithoutSpecialBits) {
    std::string plain = Make("/plain");
    ASSERT_TRUE(platform::ApplyUnixPermissions(plain, (std::uint32_t{0104755} << 16)));
    struct stat st {};
    ::stat(plain.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "setuid dropped";
}

}  // namespace
