#include "engine/zip64_records.h"

#include <algorithm>

#include "engine/byte_order.h"

namespace engine {
namespace {

constexpr std::size_t kZip64EndFixedSize = 44;  // the record after its signature and size field
constexpr std::uint16_t kZip64ExtraDataMax = 28;  // three 8-byte values and a 4-byte disk number

// Takes the values of a Zip64 field one after the other, for the fields that are marked.
class FieldReader {
public:
    explicit FieldReader(std::string_view data) : data_(data) {}
    void Take64(std::uint64_t& value) {
        if (value != kMarker32 || at_ + 8 > data_.size()) return;
        value = GetLe64(Bytes() + at_);
        at_ += 8;
    }
    void TakeDisk(std::uint16_t& disk) {
        if (disk != kMarker16 || at_ + 4 > data_.size()) return;
        const std::uint32_t wide = GetLe32(Bytes() + at_);
        at_ += 4;
        // Sets of more diskettes than the classic field counts are not ours to read.
        if (wide < kMarker16) disk = static_cast<std::uint16_t>(wide);
    }

private:
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(data_.data()); }
    std::string_view data_;
    std::size_t at_ = 0;
};

std::string Block(const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[4];
    PutLe16(head, kZip64ExtraId);
    PutLe16(head + 2, static_cast<std::uint16_t>(size));
    return std::string(reinterpret_cast<const char*>(head), 4) + std::string(reinterpret_cast<const char*>(data), size);
}

void Append64(std::uint8_t* data, std::size_t& at, std::uint64_t value) {
    PutLe64(data + at, value);
    at += 8;
}

// The other blocks and then the Zip64 field, which must fit: the others give way to it.
std::string WithZip64Block(std::string others, const std::string& block) {
    if (others.size() + block.size() > 0xFFFF) others.clear();
    return others + block;
}

}  // namespace

bool ApplyCentralZip64(CentralHeader& h, std::string_view extra, std::string& rest) {
    const auto data = FindExtraBlock(extra, kZip64ExtraId);
    if (!data) return false;
    FieldReader fields(*data);
    fields.Take64(h.uncompressedSize);
    fields.Take64(h.compressedSize);
    fields.Take64(h.localHeaderOffset);
    fields.TakeDisk(h.diskNumberStart);
    // The field describes this header's encoding only: written again, the
    // entry gets the field its values need then.
    rest = WithoutExtraBlock(extra, kZip64ExtraId);
    h.extraLength = static_cast<std::uint16_t>(rest.size());
    return true;
}

void ApplyCentralZip64(CentralHeader& h, std::string& extra) {
    std::string rest;
    if (ApplyCentralZip64(h, extra, rest)) extra = std::move(rest);
}

std::string CentralZip64Block(const CentralHeader& h) {
    std::uint8_t data[kZip64ExtraDataMax];
    std::size_t at = 0;
    if (h.uncompressedSize >= kMarker32) Append64(data, at, h.uncompressedSize);
    if (h.compressedSize >= kMarker32) Append64(data, at, h.compressedSize);
    if (h.localHeaderOffset >= kMarker32) Append64(data, at, h.localHeaderOffset);
    return at == 0 ? std::string() : Block(data, at);
}

namespace {

// Appends `text` as a field of exactly `length` bytes (cut, or filled with zeros).
void AppendField(std::string& record, std::string_view text, std::size_t length) {
    record.append(text.substr(0, length)).append(length - std::min(length, text.size()), '\0');
}

}  // namespace

std::string CentralRecordBytes(const TZipEntry& entry) {
    CentralHeader h = entry.Central;
    const std::string block = CentralZip64Block(h);
    std::string extra;
    if (!block.empty()) {
        extra = std::string(entry.Extra());
        extra.resize(h.extraLength, '\0');
        extra = WithZip64Block(std::move(extra), block);
        h.extraLength = static_cast<std::uint16_t>(extra.size());
        h.versionNeeded = std::max(h.versionNeeded, kVersionNeededZip64);
    }
    const auto header = SerializeCentralHeader(h);
    std::string record;
    record.reserve(header.size() + h.nameLength + h.extraLength + h.commentLength);
    record.append(header.begin(), header.end());
    // The name bytes as stored: a name read from another tool's archive keeps
    // exactly the bytes and length it came with.
    AppendField(record, entry.StoredName(), h.nameLength);
    if (block.empty()) AppendField(record, entry.Extra(), h.extraLength);
    else record.append(extra);
    AppendField(record, entry.Comment(), h.commentLength);
    return record;
}

void ApplyLocalZip64(LocalHeader& h, std::string_view extra) {
    if (h.uncompressedSize != kMarker32 && h.compressedSize != kMarker32) return;
    if (auto data = FindExtraBlock(extra, kZip64ExtraId)) {
        FieldReader fields(*data);
        fields.Take64(h.uncompressedSize);
        fields.Take64(h.compressedSize);
    }
}

bool HasZip64Block(std::string_view extra) { return FindExtraBlock(extra, kZip64ExtraId).has_value(); }

bool LocalNeedsZip64(std::uint64_t dataBound) { return dataBound >= kMarker32; }

std::string LocalZip64Block(std::uint64_t uncompressedSize, std::uint64_t compressedSize) {
    std::uint8_t data[16];
    std::size_t at = 0;
    Append64(data, at, uncompressedSize);
    Append64(data, at, compressedSize);
    return Block(data, at);
}

std::string LocalRecordHead(const TZipEntry& entry, bool zip64, const std::string* localExtra) {
    const CentralHeader& c = entry.Central;
    LocalHeader h = LocalHeaderFor(c);
    std::string extra(entry.Extra());
    extra.resize(c.extraLength, '\0');
    if (localExtra) {
        extra = *localExtra;
        h.extraLength = static_cast<std::uint16_t>(extra.size());
    }
    if (zip64) {
        extra = WithZip64Block(std::move(extra), LocalZip64Block(c.uncompressedSize, c.compressedSize));
        h.extraLength = static_cast<std::uint16_t>(extra.size());
        h.compressedSize = h.uncompressedSize = kMarker32;
        h.versionNeeded = std::max(h.versionNeeded, kVersionNeededZip64);
    }
    const auto header = SerializeLocalHeader(h);
    std::string record(header.begin(), header.end());
    AppendField(record, entry.StoredName(), c.nameLength);
    return record.append(extra);
}

bool DirectoryNeedsZip64(const EndRecord& end, bool entryHasZip64Field) {
    return entryHasZip64Field || end.entriesOnThisDisk >= kMarker16 || end.totalEntries >= kMarker16 ||
           end.centralDirectorySize >= kMarker32 || end.centralDirectoryOffset >= kMarker32;
}

std::string Zip64EndBytes(const EndRecord& end, std::uint64_t at, std::uint8_t hostSystem) {
    std::uint8_t b[kZip64EndSize + kZip64LocatorSize] = {};
    PutLe32(b, kZip64EndSignature);
    PutLe64(b + 4, kZip64EndFixedSize);
    b[12] = kVersionNeededZip64;
    b[13] = hostSystem;
    b[14] = kVersionNeededZip64;
    PutLe32(b + 16, end.numberOfThisDisk);
    PutLe32(b + 20, end.centralDirectoryDisk);
    PutLe64(b + 24, end.entriesOnThisDisk);
    PutLe64(b + 32, end.totalEntries);
    PutLe64(b + 40, end.centralDirectorySize);
    PutLe64(b + 48, end.centralDirectoryOffset);
    std::uint8_t* locator = b + kZip64EndSize;
    PutLe32(locator, kZip64LocatorSignature);
    PutLe32(locator + 4, end.numberOfThisDisk);
    PutLe64(locator + 8, at);
    PutLe32(locator + 16, 1);  // total number of disks
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

bool ReadZip64End(HFILE file, long endAt, EndRecord& end, long* recordAt) {
    const long locatorAt = endAt - static_cast<long>(kZip64LocatorSize);
    if (locatorAt < static_cast<long>(kZip64EndSize)) return false;
    std::uint8_t locator[kZip64LocatorSize];
    if (_llseek(file, locatorAt, FILE_BEGIN) != locatorAt ||
        _hread(file, locator, static_cast<long>(sizeof locator)) != static_cast<long>(sizeof locator) ||
        GetLe32(locator) != kZip64LocatorSignature)
        return false;

    std::uint8_t record[kZip64EndSize];
    std::uint64_t foundAt = 0;
    auto recordIsAt = [&](std::uint64_t at) {
        foundAt = at;
        return at + kZip64EndSize <= static_cast<std::uint64_t>(locatorAt) &&
               _llseek(file, static_cast<long>(at), FILE_BEGIN) == static_cast<long>(at) &&
               _hread(file, record, static_cast<long>(sizeof record)) == static_cast<long>(sizeof record) &&
               GetLe32(record) == kZip64EndSignature && GetLe64(record + 4) >= kZip64EndFixedSize;
    };
    // Where the locator says, or right in front of it when a stub put in front
    // of the archive moved every position the records give.
    if (!recordIsAt(GetLe64(locator + 8)) && !recordIsAt(static_cast<std::uint64_t>(locatorAt) - kZip64EndSize))
        return false;
    const std::uint32_t thisDisk = GetLe32(record + 16);
    const std::uint32_t directoryDisk = GetLe32(record + 20);
    if (thisDisk >= kMarker16 || directoryDisk >= kMarker16) return false;
    end.numberOfThisDisk = static_cast<std::uint16_t>(thisDisk);
    end.centralDirectoryDisk = static_cast<std::uint16_t>(directoryDisk);
    end.entriesOnThisDisk = GetLe64(record + 24);
    end.totalEntries = GetLe64(record + 32);
    end.centralDirectorySize = GetLe64(record + 40);
    end.centralDirectoryOffset = GetLe64(record + 48);
    if (recordAt) *recordAt = static_cast<long>(foundAt);
    return true;
}

bool FindDirectoryBeforeEnd(HFILE file, long endAt, EndRecord& end) {
    if (end.centralDirectoryOffset != kMarker32 || end.centralDirectorySize >= kMarker32 ||
        end.centralDirectorySize > static_cast<std::uint64_t>(endAt))
        return false;
    const long at = endAt - static_cast<long>(end.centralDirectorySize);
    std::uint8_t signature[4];
    if (_llseek(file, at, FILE_BEGIN) != at || _hread(file, signature, 4) != 4 ||
        GetLe32(signature) != kCentralHeaderSignature)
        return false;
    end.centralDirectoryOffset = static_cast<std::uint64_t>(at);
    return true;
}

}  // namespace engine
