#include "platform/fat12/dos_clock.h"

namespace platform::fat12 {

DosStamp dosStampOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    int year = local.tm_year + 1900;
    // The packed date holds 1980 to 2107 only.
    if (year < 1980) return {0, (1u << 5) | 1u};
    if (year > 2107) year = 2107;
    const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    const auto date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return {time, date};
}

DosStamp dosStampNow() { return dosStampOf(std::time(nullptr)); }

}  // namespace platform::fat12
