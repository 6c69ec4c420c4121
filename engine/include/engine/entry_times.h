// The times of an entry. The DOS stamp of the headers holds local time in
// steps of two seconds, so it moves with the time zone; the extended timestamp
// field (0x5455, seconds since 1970 in UTC) and the NTFS field (0x000a, 100 ns
// steps since 1601 in UTC) hold exact times, which are preferred wherever a
// time is compared, restored or shown.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "engine/zip_records.h"
#include "platform/dostime.h"

namespace engine {

inline constexpr std::uint16_t kExtendedTimeExtraId = 0x5455;
inline constexpr std::uint16_t kNtfsTimeExtraId = 0x000a;

// The modification time an extra field holds exactly: from the extended
// timestamp field, else from the NTFS field; nothing when it holds neither
// (or only damaged ones).
std::optional<std::time_t> ExactModificationTime(std::string_view extra);

// An entry's modification time and whether it is exact (from an extra field)
// or the DOS stamp read in the local time zone.
struct EntryTime {
    std::time_t when = 0;
    bool exact = false;
};
std::optional<EntryTime> EntryModificationTime(const CentralHeader& header, std::string_view extra);

// The DOS date and time an entry is shown with: its exact time in the local
// zone now, or the stored stamp as it is.
platform::DosDateTime EntryShownStamp(const CentralHeader& header, std::string_view extra);

// Whether a file last modified at `fileTime` is newer than the entry. Against
// an exact time to the second; against a DOS stamp in its two-second steps,
// compared in local time, with `evenSeconds` rounding the file's odd second
// down as the stamp would have held it.
bool FileNewerThanEntry(const CentralHeader& header, std::string_view extra, std::time_t fileTime,
                        bool evenSeconds);

// The extended timestamp blocks written for new entries: the local header's
// with the modification and access time, the central directory's with the
// modification time only. Empty when a time does not fit the field's 32 bits.
std::string LocalTimestampBlock(std::time_t modified, std::time_t accessed);
std::string CentralTimestampBlock(std::time_t modified);

// The local header's extra field of a new entry whose central extra field is
// `centralExtra`: its extended timestamp block in the local form, with the
// access time as well; everything else as it is.
std::string LocalExtraWithTimes(std::string_view centralExtra, std::time_t accessed);

}  // namespace engine
