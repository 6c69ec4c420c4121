// Reading the layout of an archive that may have a program in front of it.
#include "sfx/zip_layout.h"
#include "platform/zip_names.h"

#include <algorithm>
#include <limits>

namespace sfx {
namespace {

constexpr std::size_t kMaxCommentLength = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64RecordSize = 56;  // without extensible data
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kEscape32 = 0xFFFFFFFFu;
constexpr std::uint16_t kEscape16 = 0xFFFF;
constexpr std::uint16_t kExtendedTimeExtraId = 0x5455;
constexpr std::uint16_t kNtfsExtraId = 0x000a;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::uint8_t kUnixHost = 3;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;

// The signatures are put together at run time. Written as constants they would
// sit in a self-extractor's machine code as the very four bytes that tools look
// for to find an archive's first local header or its end record, and the
// program in front of an archive must hold neither.
volatile std::uint8_t gSignatureLead = 'P';

std::uint32_t Signature(std::uint32_t third, std::uint32_t fourth) {
    return gSignatureLead | std::uint32_t{'K'} << 8 | third << 16 | fourth << 24;
}

std::uint32_t Zip64LocatorSignature() { return Signature(6, 7); }
std::uint32_t Zip64RecordSignature() { return Signature(6, 6); }
std::uint32_t SpanningMarker() { return Signature(7, 8); }
std::uint32_t SingleVolumeMarker() { return Signature('0', '0'); }

// The end record nearest the end of the file whose comment ends exactly at the
// end of the file; failing that (bytes after the comment, or a comment cut
// short) the one nearest the end.
std::optional<std::uint64_t> FindEndRecord(ByteSource& source, std::vector<std::uint8_t>& tail,
                                           bool& unreadable) {
    const std::uint64_t size = source.Size();
    if (size < kEndRecordSize) return std::nullopt;
    const std::uint64_t window = std::min<std::uint64_t>(size, kEndRecordSize + kMaxCommentLength);
    const std::uint64_t start = size - window;
    tail.resize(static_cast<std::size_t>(window));
    if (!source.ReadAt(start, tail.data(), tail.size())) {
        unreadable = true;
        return std::nullopt;
    }
    const std::uint32_t signature = EndRecordSignature();
    std::optional<std::uint64_t> nearest;
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (Le32(&tail[at]) != signature) continue;
        const std::uint64_t commentLength = Le16(&tail[at + 20]);
        if (at + kEndRecordSize + commentLength == tail.size()) return start + at;
        if (!nearest) nearest = start + at;
    }
    return nearest;
}

// The Zip64 extended information field of a central header holds, in this
// order, each of the uncompressed size, the compressed size, the local header
// offset and the disk number whose header field holds the escape value.
// `extraAt` is where the extra field lies in the file. False when a value it
// should hold is missing.
bool ReadZip64Field(Entry& e, std::uint64_t extraAt, bool sizeEscaped, bool packedEscaped, bool offsetEscaped,
                    bool diskEscaped) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(e.extra.data());
    std::size_t at = 0;
    while (at + 4 <= e.extra.size() && Le16(p + at) != kZip64ExtraId) at += 4 + Le16(p + at + 2);
    if (at + 4 > e.extra.size()) return false;
    const std::size_t end = std::min(e.extra.size(), at + 4 + Le16(p + at + 2));
    std::size_t next = at + 4;
    auto take = [&](std::size_t width, std::uint64_t& value) {
        if (next + width > end) return false;
        value = width == 8 ? Le64(p + next) : Le32(p + next);
        next += width;
        return true;
    };
    std::uint64_t disk = 0;
    if (sizeEscaped && !take(8, e.size)) return false;
    if (packedEscaped && !take(8, e.packedSize)) return false;
    if (offsetEscaped) {
        e.localOffset = {extraAt + next, 8, 0};
        if (!take(8, e.localOffset.stored)) return false;
    }
    if (diskEscaped) {
        if (!take(4, disk)) return false;
        e.diskStart = static_cast<std::uint32_t>(disk);
    }
    return true;
}

// Parses the central directory held in `raw`.
LayoutResult ParseDirectory(const std::vector<std::uint8_t>& raw, Layout& layout) {
    const std::uint32_t signature = CentralHeaderSignature();
    std::size_t at = 0;
    layout.entries.clear();
    layout.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(layout.entryCount, raw.size() / kCentralHeaderSize)));
    for (std::uint64_t i = 0; i < layout.entryCount; ++i) {
        if (raw.size() - at < kCentralHeaderSize) return {LayoutError::kDirectoryDamaged};
        const std::uint8_t* h = raw.data() + at;
        if (Le32(h) != signature) return {LayoutError::kDirectoryDamaged};
        Entry e;
        e.headerAt = layout.directoryAt + at;
        e.versionMadeBy = h[4];
        e.hostSystem = h[5];
        e.versionNeeded = Le16(h + 6);
        e.flags = Le16(h + 8);
        e.method = Le16(h + 10);
        e.time = Le16(h + 12);
        e.date = Le16(h + 14);
        e.crc = Le32(h + 16);
        e.packedSize = Le32(h + 20);
        e.size = Le32(h + 24);
        const std::size_t nameLength = Le16(h + 28);
        const std::size_t extraLength = Le16(h + 30);
        const std::size_t commentLength = Le16(h + 32);
        e.diskStart = Le16(h + 34);
        e.internalAttributes = Le16(h + 36);
        e.externalAttributes = Le32(h + 38);
        e.localOffset = {e.headerAt + kCentralHeaderOffsetField, 4, Le32(h + 42)};
        const std::size_t variable = nameLength + extraLength + commentLength;
        if (raw.size() - at - kCentralHeaderSize < variable) return {LayoutError::kDirectoryDamaged};
        const char* v = reinterpret_cast<const char*>(h + kCentralHeaderSize);
        e.name.assign(v, nameLength);
        e.extra.assign(v + nameLength, extraLength);
        e.comment.assign(v + nameLength + extraLength, commentLength);
        const bool sizeEscaped = e.size == kEscape32, packedEscaped = e.packedSize == kEscape32;
        const bool offsetEscaped = e.localOffset.stored == kEscape32, diskEscaped = e.diskStart == kEscape16;
        if ((sizeEscaped || packedEscaped || offsetEscaped || diskEscaped) &&
            !ReadZip64Field(e, e.headerAt + kCentralHeaderSize + nameLength, sizeEscaped, packedEscaped,
                            offsetEscaped, diskEscaped))
            return {LayoutError::kZip64FieldMissing, layout.entries.size()};
        layout.entries.push_back(std::move(e));
        at += kCentralHeaderSize + variable;
    }
    return {};
}

// Where the central directory starts: at its stored offset when a header is
// there, else right before `end` (the Zip64 end record or the end record: the
// offsets were not adjusted when something was put in front of the archive).
bool PlaceDirectory(ByteSource& source, Layout& layout, std::uint64_t stored, std::uint64_t end) {
    if (layout.directorySize > end) return false;
    const std::uint64_t before = end - layout.directorySize;
    if (stored != before && layout.entryCount > 0 && stored <= before) {
        std::uint8_t sig[4];
        if (source.ReadAt(stored, sig, 4) && Le32(sig) == CentralHeaderSignature()) {
            layout.directoryAt = stored;
            layout.shift = 0;
            return true;
        }
    }
    if (stored > before) return false;
    layout.directoryAt = before;
    layout.shift = static_cast<std::int64_t>(before - stored);
    return true;
}

// The Zip64 end record that the locator before the end record points to: at
// its stored offset, or right before the locator when a program was put in
// front without adjusting the offsets.
LayoutResult ReadZip64Record(ByteSource& source, Layout& layout, std::uint64_t locatorAt) {
    std::uint8_t locator[kZip64LocatorSize];
    if (!source.ReadAt(locatorAt, locator, sizeof locator)) return {LayoutError::kUnreadable};
    if (Le32(locator + 4) != 0 || Le32(locator + 16) > 1) return {LayoutError::kSpanned};
    layout.zip64RecordOffset = {locatorAt + 8, 8, Le64(locator + 8)};
    std::uint8_t record[kZip64RecordSize];
    auto recordAt = [&](std::uint64_t at) {
        return at + kZip64RecordSize <= locatorAt && source.ReadAt(at, record, sizeof record) &&
               Le32(record) == Zip64RecordSignature();
    };
    if (recordAt(layout.zip64RecordOffset.stored)) {
        layout.zip64RecordAt = layout.zip64RecordOffset.stored;
    } else if (locatorAt >= kZip64RecordSize && recordAt(locatorAt - kZip64RecordSize)) {
        layout.zip64RecordAt = locatorAt - kZip64RecordSize;
    } else {
        return {LayoutError::kZip64Damaged};
    }
    const std::uint64_t entriesHere = Le64(record + 24);
    if (Le32(record + 16) != 0 || Le32(record + 20) != 0 || entriesHere != Le64(record + 32))
        return {LayoutError::kSpanned};
    layout.zip64 = true;
    layout.entryCount = entriesHere;
    layout.directorySize = Le64(record + 40);
    layout.zip64DirectoryOffset = {layout.zip64RecordAt + 48, 8, Le64(record + 48)};
    return {};
}

LayoutResult ReadLocalHeaders(ByteSource& source, Layout& layout) {
    const std::uint32_t signature = LocalHeaderSignature();
    std::uint64_t first = layout.directoryAt;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        Entry& e = layout.entries[i];
        e.localAt = e.localOffset.stored + static_cast<std::uint64_t>(layout.shift);
        std::uint8_t h[kLocalHeaderSize];
        // Offsets of 64 bits: no sum below may wrap around.
        if (e.localOffset.stored >= layout.directoryAt || e.localAt + kLocalHeaderSize > layout.directoryAt ||
            !source.ReadAt(e.localAt, h, sizeof h) ||
            Le32(h) != signature)
            return {LayoutError::kLocalHeaderDamaged, i};
        e.dataAt = e.localAt + kLocalHeaderSize + Le16(h + 26) + Le16(h + 28);
        if (e.dataAt > layout.directoryAt || e.packedSize > layout.directoryAt - e.dataAt)
            return {LayoutError::kDataOutside, i};
        first = std::min(first, e.localAt);
    }
    layout.archiveStart = first;
    // A marker left by a tool that writes split archives belongs to the archive.
    std::uint8_t marker[4];
    if (!layout.entries.empty() && first >= 4 && source.ReadAt(first - 4, marker, 4) &&
        (Le32(marker) == SpanningMarker() || Le32(marker) == SingleVolumeMarker()))
        layout.archiveStart = first - 4;
    return {};
}

}  // namespace

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | static_cast<std::uint32_t>(Le16(p + 2)) << 16; }
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }
void PutLe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t LocalHeaderSignature() { return Signature(3, 4); }
std::uint32_t CentralHeaderSignature() { return Signature(1, 2); }
std::uint32_t EndRecordSignature() { return Signature(5, 6); }

bool Entry::IsDirectory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

bool Entry::IsSymbolicLink() const {
    return hostSystem == kUnixHost && ((externalAttributes >> 16) & kUnixTypeMask) == kUnixLink;
}

LayoutResult ReadLayout(ByteSource& source, Layout& layout) {
    layout = Layout{};
    std::vector<std::uint8_t> tail;
    bool unreadable = false;
    const auto endAt = FindEndRecord(source, tail, unreadable);
    if (unreadable) return {LayoutError::kUnreadable};
    if (!endAt) return {LayoutError::kNoEndRecord};
    layout.endRecordAt = *endAt;
    const std::uint8_t* end = tail.data() + (*endAt - (source.Size() - tail.size()));
    const std::uint16_t thisDisk = Le16(end + 4);
    const std::uint16_t directoryDisk = Le16(end + 6);
    const std::uint16_t entriesHere = Le16(end + 8);
    const std::uint16_t entriesTotal = Le16(end + 10);
    const std::uint32_t directoryOffset = Le32(end + 16);
    if (directoryOffset != kEscape32) layout.directoryOffset = {layout.endRecordAt + kEndRecordOffsetField, 4, directoryOffset};
    const std::size_t commentLength = Le16(end + 20);
    const std::size_t commentAt = static_cast<std::size_t>(end - tail.data()) + kEndRecordSize;
    layout.comment.assign(reinterpret_cast<const char*>(tail.data()) + commentAt,
                          std::min(commentLength, tail.size() - commentAt));

    std::uint8_t sig[4];
    if (layout.endRecordAt >= kZip64LocatorSize &&
        source.ReadAt(layout.endRecordAt - kZip64LocatorSize, sig, 4) && Le32(sig) == Zip64LocatorSignature()) {
        // The end record's fields may hold the escape values; the Zip64 record's count.
        if ((thisDisk != 0 && thisDisk != kEscape16) || (directoryDisk != 0 && directoryDisk != kEscape16))
            return {LayoutError::kSpanned};
        if (const LayoutResult zip64 = ReadZip64Record(source, layout, layout.endRecordAt - kZip64LocatorSize);
            !zip64.ok())
            return zip64;
        if (!PlaceDirectory(source, layout, layout.zip64DirectoryOffset.stored, layout.zip64RecordAt))
            return {LayoutError::kDirectoryDamaged};
    } else {
        if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entriesTotal) return {LayoutError::kSpanned};
        layout.entryCount = entriesHere;
        layout.directorySize = Le32(end + 12);
        if (!PlaceDirectory(source, layout, directoryOffset, layout.endRecordAt)) return {LayoutError::kDirectoryDamaged};
    }

    std::vector<std::uint8_t> raw(static_cast<std::size_t>(layout.directorySize));
    if (!raw.empty() && !source.ReadAt(layout.directoryAt, raw.data(), raw.size())) return {LayoutError::kUnreadable};
    if (const LayoutResult parsed = ParseDirectory(raw, layout); !parsed.ok()) return parsed;
    for (std::size_t i = 0; i < layout.entries.size(); ++i)
        if (layout.entries[i].diskStart != 0) return {LayoutError::kSpanned, i};
    return ReadLocalHeaders(source, layout);
}

std::string DescribeLayoutError(const LayoutResult& result, const Layout& layout) {
    const std::string name = result.entry < layout.entries.size() ? DisplayName(layout.entries[result.entry]) : "";
    switch (result.error) {
    case LayoutError::kNone: return "no error";
    case LayoutError::kUnreadable: return "the file cannot be read";
    case LayoutError::kNoEndRecord: return "no ZIP archive found (no end of central directory record)";
    case LayoutError::kSpanned: return "the archive is one part of a multi-disk set";
    case LayoutError::kZip64Damaged: return "the archive is damaged (its Zip64 end record is not where its locator says)";
    case LayoutError::kDirectoryDamaged: return "the archive is damaged (its central directory is not where the end record says)";
    case LayoutError::kZip64FieldMissing:
        return "the archive is damaged (the central header of " + name + " lacks its Zip64 sizes)";
    case LayoutError::kLocalHeaderDamaged: return "the archive is damaged (the local header of " + name + " is missing)";
    case LayoutError::kDataOutside: return "the archive is damaged (the data of " + name + " runs past the archive)";
    }
    return "unknown error";
}

std::optional<std::int64_t> ExtendedModificationTime(const Entry& entry) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(entry.extra.data());
    std::optional<std::int64_t> ntfs;
    std::size_t at = 0;
    while (at + 4 <= entry.extra.size()) {
        const std::size_t blockSize = Le16(p + at + 2);
        if (at + 4 + blockSize > entry.extra.size()) break;
        const std::uint8_t* data = p + at + 4;
        // Flags byte, then the modification time first when bit 0 says it is there.
        if (Le16(p + at) == kExtendedTimeExtraId && blockSize >= 5 && (data[0] & 1))
            return static_cast<std::int32_t>(Le32(data + 1));
        // Four reserved bytes, then the times attribute: modification time
        // first, in 100 ns steps since 1601.
        if (Le16(p + at) == kNtfsExtraId && !ntfs && blockSize >= 4 + 4 + 24 && Le16(data + 4) == 1 &&
            Le16(data + 6) >= 24) {
            const std::uint64_t steps = Le32(data + 8) | std::uint64_t{Le32(data + 12)} << 32;
            if (steps != 0) ntfs = static_cast<std::int64_t>(steps / 10000000ull) - kSecondsFrom1601To1970;
        }
        at += 4 + blockSize;
    }
    return ntfs;
}

const char* MethodName(std::uint16_t method, std::uint16_t flags) { return platform::MethodDisplayName(method, flags); }

}  // namespace sfx
