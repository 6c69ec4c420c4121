// The packed DOS time and date of directory entries, from the local clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::fat12 {

struct DosStamp {
    std::uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date;  // (year - 1980) << 9 | month << 5 | day
};

DosStamp dosStampOf(std::time_t when);
DosStamp dosStampNow();

}  // namespace platform::fat12
