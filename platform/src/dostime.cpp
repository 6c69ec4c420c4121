#include "platform/dostime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/diskette_provider.h"

namespace platform {

DosFields SplitDos(DosDateTime s) {
    return {1980 + (s.date >> 9), (s.date >> 5) & 15, s.date & 31, s.time >> 11, (s.time >> 5) & 63, (s.time & 31) * 2};
}

bool IsValidDos(DosDateTime stamp) {
    DosFields f = SplitDos(stamp);
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    int days = f.month == 2 && !leap ? 28 : kDays[f.month - 1];
    return f.day <= days && f.hour < 24 && f.minute < 60 && f.second < 60;
}

std::optional<std::time_t> DosToUnix(DosDateTime stamp) {
    if (!IsValidDos(stamp)) return std::nullopt;
    // Entries of one archive mostly share a few stamps, and each conversion
    // would look at the zone file again; a new TZ is another conversion.
    thread_local struct {
        std::uint32_t packed = 0;
        std::optional<std::time_t> when;
        bool zoneSet = false;
        std::string zone;
    } last;
    const char* zone = std::getenv("TZ");
    const std::string_view zoneNow = zone ? zone : "";
    if (last.when && last.packed == stamp.Packed() && last.zoneSet == (zone != nullptr) && last.zone == zoneNow)
        return last.when;
    DosFields f = SplitDos(stamp);
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;  // let the zone rules decide
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    last.packed = stamp.Packed();
    last.when = t;
    last.zoneSet = zone != nullptr;
    last.zone.assign(zoneNow);
    return t;
}

DosDateTime UnixToDos(std::time_t when) {
    std::tm tm{};
    if (!localtime_r(&when, &tm) || tm.tm_year < 80) return {(0 << 9) | (1 << 5) | 1, 0};
    if (tm.tm_year > 207) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
    auto date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    int second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second
    auto time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (second / 2));
    return {date, time};
}

namespace {

// Three numbers of a stamp with `separator` between them, the first in
// `firstWidth` digits and the others in two: the fields of a DOS stamp fit
// (a year of 1980 to 2107, the rest below 100). Every described file has its
// stamp written so, without the cost of a format string.
std::string ThreeFields(int first, int firstWidth, int second, int third, char separator) {
    std::string text(static_cast<std::size_t>(firstWidth) + 6, separator);
    auto put = [&text](std::size_t at, int value, int width) {
        for (int k = width - 1; k >= 0; --k, value /= 10) text[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    };
    put(0, first, firstWidth);
    put(static_cast<std::size_t>(firstWidth) + 1, second, 2);
    put(static_cast<std::size_t>(firstWidth) + 4, third, 2);
    return text;
}

}  // namespace

std::string FormatDosDate(DosDateTime stamp) {
    DosFields f = SplitDos(stamp);
    return ThreeFields(f.year, 4, f.month, f.day, '-');
}

std::string FormatDosTime(DosDateTime stamp) {
    DosFields f = SplitDos(stamp);
    return ThreeFields(f.hour, 2, f.minute, f.second, ':');
}

std::string FormatLocalDate(std::time_t when) {
    std::tm tm{};
    if (!localtime_r(&when, &tm)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::string FormatLocalTime(std::time_t when) {
    std::tm tm{};
    if (!localtime_r(&when, &tm)) return {};
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
    return text;
}

std::optional<std::time_t> FileModificationTime(const std::string& path) {
    // A file on a diskette drive carries its DOS stamp.
    if (auto entry = DisketteEntryOf(path)) return DosToUnix({entry->date, entry->time});
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtime;
}

namespace {

// The access time is left as it is.
struct ModificationOnly {
    explicit ModificationOnly(std::time_t when) {
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = when;
        times[1].tv_nsec = 0;
    }
    struct timespec times[2];
};

}  // namespace

bool SetFileModificationTime(const std::string& path, std::time_t when) {
    return ::utimensat(AT_FDCWD, path.c_str(), ModificationOnly(when).times, 0) == 0;
}

bool SetModificationTimeOn(int fd, std::time_t when) { return ::futimens(fd, ModificationOnly(when).times) == 0; }

bool SetLinkModificationTime(int dir, const std::string& name, std::time_t when) {
    return ::utimensat(dir, name.c_str(), ModificationOnly(when).times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace platform
