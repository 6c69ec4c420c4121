// Reading the layout of an archive that may have a program in front of it.
#include "sfx/zip_layout.h"
#include "platform/zip_names.h"

#include <algorithm>
#include <limits>

namespace sfx {
namespace {

constexpr std::size_t kMaxCommentLength = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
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

bool HasExtraBlock(const std::string& extra, std::uint16_t id) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::size_t blockSize = Le16(p + at + 2);
        if (Le16(p + at) == id) return true;
        at += 4 + blockSize;
    }
    return false;
}

bool NeedsZip64(const Entry& e) {
    constexpr std::uint32_t kEscape = 0xFFFFFFFFu;
    return (e.packedSize == kEscape || e.size == kEscape || e.localOffset == kEscape) &&
           HasExtraBlock(e.extra, kZip64ExtraId);
}

// Parses the central directory held in `raw`; false when a header is missing,
// misplaced or cut short.
bool ParseDirectory(const std::vector<std::uint8_t>& raw, Layout& layout) {
    const std::uint32_t signature = CentralHeaderSignature();
    std::size_t at = 0;
    layout.entries.clear();
    layout.entries.reserve(std::min<std::size_t>(layout.entryCount, raw.size() / kCentralHeaderSize));
    for (std::size_t i = 0; i < layout.entryCount; ++i) {
        if (raw.size() - at < kCentralHeaderSize) return false;
        const std::uint8_t* h = raw.data() + at;
        if (Le32(h) != signature) return false;
        Entry e;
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
        e.localOffset = Le32(h + 42);
        const std::size_t variable = nameLength + extraLength + commentLength;
        if (raw.size() - at - kCentralHeaderSize < variable) return false;
        const char* v = reinterpret_cast<const char*>(h + kCentralHeaderSize);
        e.name.assign(v, nameLength);
        e.extra.assign(v + nameLength, extraLength);
        e.comment.assign(v + nameLength + extraLength, commentLength);
        e.headerAt = layout.directoryAt + at;
        layout.entries.push_back(std::move(e));
        at += kCentralHeaderSize + variable;
    }
    return true;
}

// Where the central directory starts: at its stored offset when a header is
// there, else right before the end record (the offsets were not adjusted when
// something was put in front of the archive).
bool PlaceDirectory(ByteSource& source, Layout& layout) {
    if (layout.directorySize > layout.endRecordAt) return false;
    const std::uint64_t before = layout.endRecordAt - layout.directorySize;
    const std::uint64_t stored = layout.directoryOffset;
    if (stored != before && layout.entryCount > 0 && stored + layout.directorySize <= layout.endRecordAt) {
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

LayoutResult ReadLocalHeaders(ByteSource& source, Layout& layout) {
    const std::uint32_t signature = LocalHeaderSignature();
    std::uint64_t first = layout.directoryAt;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        Entry& e = layout.entries[i];
        e.localAt = e.localOffset + static_cast<std::uint64_t>(layout.shift);
        std::uint8_t h[kLocalHeaderSize];
        if (e.localAt + kLocalHeaderSize > layout.directoryAt || !source.ReadAt(e.localAt, h, sizeof h) ||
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
    layout.entryCount = entriesHere;
    layout.directorySize = Le32(end + 12);
    layout.directoryOffset = Le32(end + 16);
    const std::size_t commentLength = Le16(end + 20);
    const std::size_t commentAt = static_cast<std::size_t>(end - tail.data()) + kEndRecordSize;
    layout.comment.assign(reinterpret_cast<const char*>(tail.data()) + commentAt,
                          std::min(commentLength, tail.size() - commentAt));

    if (layout.endRecordAt >= kZip64LocatorSize) {
        std::uint8_t sig[4];
        if (source.ReadAt(layout.endRecordAt - kZip64LocatorSize, sig, 4) && Le32(sig) == Zip64LocatorSignature())
            return {LayoutError::kZip64};
    }
    if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entriesTotal) return {LayoutError::kSpanned};
    if (!PlaceDirectory(source, layout)) return {LayoutError::kDirectoryDamaged};

    std::vector<std::uint8_t> raw(layout.directorySize);
    if (!raw.empty() && !source.ReadAt(layout.directoryAt, raw.data(), raw.size())) return {LayoutError::kUnreadable};
    if (!ParseDirectory(raw, layout)) return {LayoutError::kDirectoryDamaged};
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        if (NeedsZip64(layout.entries[i])) return {LayoutError::kZip64, i};
        if (layout.entries[i].diskStart != 0) return {LayoutError::kSpanned, i};
    }
    return ReadLocalHeaders(source, layout);
}

std::string DescribeLayoutError(const LayoutResult& result, const Layout& layout) {
    const std::string name = result.entry < layout.entries.size() ? DisplayName(layout.entries[result.entry]) : "";
    switch (result.error) {
    case LayoutError::kNone: return "no error";
    case LayoutError::kUnreadable: return "the file cannot be read";
    case LayoutError::kNoEndRecord: return "no ZIP archive found (no end of central directory record)";
    case LayoutError::kSpanned: return "the archive is one part of a multi-disk set";
    case LayoutError::kZip64: return "Zip64 archives are not supported";
    case LayoutError::kDirectoryDamaged: return "the archive is damaged (its central directory is not where the end record says)";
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
