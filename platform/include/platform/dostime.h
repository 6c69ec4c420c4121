// MS-DOS packed date and time: time = hour*2048 + minute*32 + second/2,
// date = (year-1980)*512 + month*32 + day. Conversions go through the local time zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    // The 32-bit DOS file time: date in the high word, time in the low word.
    std::uint32_t Packed() const { return (std::uint32_t{date} << 16) | time; }
    static DosDateTime FromPacked(std::uint32_t value) {
        return {static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFF)};
    }
    bool operator==(const DosDateTime&) const = default;
};

// Broken-down fields as stored, without validation.
struct DosFields {
    int year, month, day, hour, minute, second;
};
DosFields SplitDos(DosDateTime stamp);

// True when the fields form a real calendar date and time of day.
bool IsValidDos(DosDateTime stamp);

// Local time of a stamp; nothing when it is no valid date.
std::optional<std::time_t> DosToUnix(DosDateTime stamp);
// Local time to a stamp (seconds rounded down to even); clamped to 1980..2107.
DosDateTime UnixToDos(std::time_t when);

// ISO display forms "YYYY-MM-DD" and "HH:MM:SS", taken from the stored fields.
std::string FormatDosDate(DosDateTime stamp);
std::string FormatDosTime(DosDateTime stamp);
// The same forms of a moment in the local time zone, to the second.
std::string FormatLocalDate(std::time_t when);
std::string FormatLocalTime(std::time_t when);

std::optional<std::time_t> FileModificationTime(const std::string& path);
bool SetFileModificationTime(const std::string& path, std::time_t when);
// The same through the descriptor of an open host file or directory.
bool SetModificationTimeOn(int fd, std::time_t when);
// The same for the symbolic link `name` in the open directory `dir` itself.
bool SetLinkModificationTime(int dir, const std::string& name, std::time_t when);

}  // namespace platform
