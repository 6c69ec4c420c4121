// Reading and writing the exact times of entries.
#include "engine/entry_times.h"

#include <limits>
#include <tuple>

#include "engine/byte_order.h"

namespace engine {
namespace {

// Finds an entry's modification time in its extra field or DOS stamp, and builds the extended
// timestamp blocks that carry such times. Readers prefer the extended timestamp, then the NTFS
// times, and use the header's DOS fields when neither gives a time. The block builders return an
// empty string for a time outside signed 32-bit seconds, which the rewriting of a central extra
// field takes as a sign to leave that field unchanged.
constexpr std::uint8_t kModificationTimeFlag = 0x01;
constexpr std::uint8_t kAccessTimeFlag = 0x02;
constexpr std::uint16_t kNtfsTimesTag = 0x0001;
constexpr std::size_t kNtfsTimesSize = 24;
// FILETIME counts 100 ns steps from 1601; Unix time seconds from 1970.
constexpr std::uint64_t kFileTimeStepsPerSecond = 10'000'000;
constexpr std::int64_t kFileTimeEpochOffset = 11'644'473'600;

const std::uint8_t* Bytes(std::string_view data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

std::optional<std::time_t> ExtendedModificationTime(std::string_view extra) {
    const auto block = FindExtraBlock(extra, kExtendedTimeExtraId);
    // One flag byte and four time bytes are the least needed; testing the size first keeps the
    // flag read inside an empty block.
    if (!block || block->size() < 5 || !(static_cast<std::uint8_t>((*block)[0]) & kModificationTimeFlag))
        return std::nullopt;
    // The signed cast keeps times before 1970: 0xFFFFFFFF becomes -1, not a date in 2106.
    return static_cast<std::int32_t>(GetLe32(Bytes(*block) + 1));
}

std::optional<std::time_t> NtfsModificationTime(std::string_view extra) {
    const auto block = FindExtraBlock(extra, kNtfsTimeExtraId);
    if (!block) return std::nullopt;
    const std::uint8_t* p = Bytes(*block);
    // Four reserved bytes, then tagged attributes.
    for (std::size_t at = 4; at + 4 <= block->size();) {
        const std::uint16_t tag = GetLe16(p + at);
        const std::size_t size = GetLe16(p + at + 2);
        // An attribute claiming more bytes than the block has left ends the walk before its data
        // is read.
        if (at + 4 + size > block->size()) break;
        if (tag == kNtfsTimesTag && size >= kNtfsTimesSize) {
            const std::uint64_t steps = GetLe64(p + at + 4);
            // Zero counts as no time, so callers can go on to the DOS stamp.
            if (steps == 0) return std::nullopt;
            // Dividing first brings the unsigned count into signed range, so times before 1970
            // come out negative. For example, 116444736000000000 steps give 11644473600 seconds,
            // and so Unix time 0.
            return static_cast<std::time_t>(static_cast<std::int64_t>(steps / kFileTimeStepsPerSecond) -
                                            kFileTimeEpochOffset);
        }
        at += 4 + size;
    }
    return std::nullopt;
}

bool Fits32(std::time_t when) {
    return when >= std::numeric_limits<std::int32_t>::min() && when <= std::numeric_limits<std::int32_t>::max();
}

std::string Block(std::uint16_t id, const std::string& data) {
    std::uint8_t head[4];
    PutLe16(head, id);
    PutLe16(head + 2, static_cast<std::uint16_t>(data.size()));
    return std::string(reinterpret_cast<const char*>(head), sizeof head) + data;
}

std::string Le32Text(std::time_t when) {
    std::uint8_t bytes[4];
    PutLe32(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(when)));
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

using Moment = std::tuple<int, int, int, int, int, int>;

}  // namespace

std::optional<std::time_t> ExactModificationTime(std::string_view extra) {
    if (extra.empty()) return std::nullopt;
    if (auto when = ExtendedModificationTime(extra)) return when;
    return NtfsModificationTime(extra);
}

std::optional<EntryTime> EntryModificationTime(const CentralHeader& header, std::string_view extra) {
    // The flag tells an exact time from one converted from the DOS stamp.
    if (auto when = ExactModificationTime(extra)) return EntryTime{*when, true};
    if (auto when = platform::DosToUnix({header.date, header.time})) return EntryTime{*when, false};
    return std::nullopt;
}

platform::DosDateTime EntryShownStamp(const CentralHeader& header, std::string_view extra) {
    if (auto when = ExactModificationTime(extra)) return platform::UnixToDos(*when);
    return {header.date, header.time};
}

bool FileNewerThanEntry(const CentralHeader& header, std::string_view extra, std::time_t fileTime,
                        bool evenSeconds) {
    // Exact times compare in whole seconds, and evenSeconds plays no part here.
    if (auto when = ExactModificationTime(extra)) return fileTime > *when;
    // The stored fields against the file's local time: no conversion of the
    // stamp, which would move times that fall into a daylight-saving gap.
    const auto e = platform::SplitDos({header.date, header.time});
    std::tm local{};
    localtime_r(&fileTime, &local);
    const Moment entry{e.year, e.month, e.day, e.hour, e.minute, e.second};
    Moment file{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    // Clearing the lowest bit turns second 7 into 6, so a file is not newer than its own stamp
    // merely through rounding.
    if (evenSeconds) std::get<5>(file) &= ~1;
    return entry < file;
}

std::string LocalTimestampBlock(std::time_t modified, std::time_t accessed) {
    // Both times must fit, since one block carries both: 4 header bytes, the flags and two times,
    // 13 bytes in all.
    if (!Fits32(modified) || !Fits32(accessed)) return {};
    const char flags = static_cast<char>(kModificationTimeFlag | kAccessTimeFlag);
    return Block(kExtendedTimeExtraId, std::string(1, flags) + Le32Text(modified) + Le32Text(accessed));
}

std::string CentralTimestampBlock(std::time_t modified) {
    if (!Fits32(modified)) return {};
    // The flags say what the local header holds; the central field carries
    // the modification time alone.
    const char flags = static_cast<char>(kModificationTimeFlag | kAccessTimeFlag);
    return Block(kExtendedTimeExtraId, std::string(1, flags) + Le32Text(modified));
}

std::string LocalExtraWithTimes(std::string_view centralExtra, std::time_t accessed) {
    const auto modified = ExtendedModificationTime(centralExtra);
    // A field with only NTFS times also comes back unchanged.
    if (!modified) return std::string(centralExtra);
    const std::string local = LocalTimestampBlock(*modified, accessed);
    if (local.empty()) return std::string(centralExtra);
    // The block takes the place of the central one, the others keep theirs.
    std::string out;
    std::size_t at = 0;
    while (at + 4 <= centralExtra.size()) {
        const std::size_t size = GetLe16(Bytes(centralExtra) + at + 2);
        if (at + 4 + size > centralExtra.size()) break;
        const bool timestamp = GetLe16(Bytes(centralExtra) + at) == kExtendedTimeExtraId;
        // A 9-byte central timestamp grows to 13 bytes here, so an 8-byte neighbour makes the
        // result 21 bytes.
        out += timestamp ? std::string_view(local) : centralExtra.substr(at, 4 + size);
        at += 4 + size;
    }
    // Leftover bytes or an overlong block stop the walk early; the partial result is then dropped
    // for the original field.
    return at == centralExtra.size() ? out : std::string(centralExtra);
}

}  // namespace engine
