// The walk over an archive's local records. Every length read from the file is
// checked against the file's size in 64-bit arithmetic before it is used, so a
// damaged or hostile size can neither send a read past the end nor wrap a
// position back to an earlier record.
#include "engine/local_scan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/byte_order.h"
#include "engine/zip64_records.h"

namespace engine {
namespace {

// Catalogue indices are what the window and the tree count in.
constexpr std::size_t kMaxEntries = 0x7FFFFFFF;

// A data descriptor: CRC, compressed size, uncompressed size, with 4-byte
// sizes or, behind a local header with a Zip64 field, 8-byte ones; with its
// optional signature PK 7 8 in front, or without.
struct DescriptorShape {
    std::size_t sizeWidth;
    std::size_t Plain() const { return 4 + 2 * sizeWidth; }
    std::size_t Signed() const { return 8 + 2 * sizeWidth; }
    std::uint64_t Size(const std::uint8_t* p) const { return sizeWidth == 8 ? GetLe64(p) : GetLe32(p); }
};

// Random access to the file through one cached window.
class FileBytes {
public:
    explicit FileBytes(HFILE file) : file_(file), window_(64 * 1024) {
        long length = platform::FileLength(file);
        size_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }
    std::uint64_t Size() const { return size_; }

    // The `count` bytes at `pos`, or nothing when the file does not hold them all.
    const std::uint8_t* At(std::uint64_t pos, std::size_t count) {
        if (count > window_.size() || pos > size_ || count > size_ - pos) return nullptr;
        if (pos < start_ || pos + count > start_ + filled_) {
            filled_ = 0;
            start_ = pos;
            if (_llseek(file_, static_cast<long>(pos), FILE_BEGIN) != static_cast<long>(pos)) return nullptr;
            long got = _hread(file_, window_.data(), static_cast<long>(window_.size()));
            if (got <= 0) return nullptr;
            filled_ = static_cast<std::size_t>(got);
            if (count > filled_) return nullptr;
        }
        return window_.data() + (pos - start_);
    }
    bool Read(std::uint64_t pos, std::size_t count, std::string& out) {
        out.clear();
        while (out.size() < count) {
            std::size_t piece = std::min(count - out.size(), window_.size());
            const std::uint8_t* p = At(pos + out.size(), piece);
            if (!p) return false;
            out.append(reinterpret_cast<const char*>(p), piece);
        }
        return true;
    }

private:
    HFILE file_;
    std::vector<std::uint8_t> window_;
    std::uint64_t size_ = 0;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

std::uint32_t Signature(const std::uint8_t* p) { return GetLe32(p); }

// Records that may follow the last local record of a sound archive.
bool EndsTheLocalRecords(std::uint32_t signature) {
    switch (signature) {
        case kCentralHeaderSignature:
        case kEndRecordSignature:
        case 0x06064B50:  // Zip64 end record
        case kZip64LocatorSignature:
        case 0x05054B50:  // digital signature
        case 0x08064B50:  // archive extra data record
            return true;
        default:
            return false;
    }
}

// What may stand right after a data descriptor: the next record or the end of the file.
bool RecordBoundary(FileBytes& bytes, std::uint64_t pos) {
    if (pos == bytes.Size()) return true;
    const std::uint8_t* p = bytes.At(pos, 4);
    return p && (Signature(p) == kLocalHeaderSignature || EndsTheLocalRecords(Signature(p)));
}

struct Descriptor {
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t next = 0;  // first byte after it
};

// Finds the data descriptor that ends the data starting at `dataStart`: the
// first position whose descriptor (with or without its signature) records the
// distance from the data start as compressed size, is followed by a record
// boundary and passes `check`.
bool FindDescriptor(FileBytes& bytes, const LocalHeader& local, const DescriptorShape& shape, std::uint64_t dataStart,
                    const DescriptorCheck& check, Descriptor& found) {
    const std::uint64_t last = bytes.Size();
    const std::size_t w = shape.sizeWidth;
    for (std::uint64_t p = dataStart; p + shape.Plain() <= last; ++p) {
        const std::uint64_t distance = p - dataStart;
        const std::uint8_t* d = bytes.At(p, std::min<std::uint64_t>(shape.Signed(), bytes.Size() - p));
        if (!d) return false;
        Descriptor candidate;
        bool shaped = false;
        if (p + shape.Signed() <= bytes.Size() && Signature(d) == kDescriptorSignature &&
            shape.Size(d + 8) == distance) {
            candidate = {GetLe32(d + 4), shape.Size(d + 8), shape.Size(d + 8 + w), p + shape.Signed()};
            shaped = RecordBoundary(bytes, candidate.next);
        }
        if (!shaped && shape.Size(d + 4) == distance) {
            candidate = {GetLe32(d), shape.Size(d + 4), shape.Size(d + 4 + w), p + shape.Plain()};
            shaped = RecordBoundary(bytes, candidate.next);
        }
        if (shaped && (!check || check(local, dataStart, candidate.crc, candidate.compressedSize,
                                       candidate.uncompressedSize))) {
            found = candidate;
            return true;
        }
    }
    return false;
}

std::unique_ptr<TZipEntry> RecreatedEntry(const LocalHeader& local, std::uint64_t offset) {
    auto entry = std::make_unique<TZipEntry>();
    CentralHeader& c = entry->Central;
    c.versionMadeBy = 0x13;
    c.hostSystem = local.versionNeededHost;
    c.versionNeeded = 0x14;
    c.versionNeededHost = 0;
    c.flags = local.flags;
    c.method = local.method;
    c.time = local.time;
    c.date = local.date;
    c.crc32 = local.crc32;
    c.compressedSize = local.compressedSize;
    c.uncompressedSize = local.uncompressedSize;
    c.nameLength = local.nameLength;
    c.extraLength = local.extraLength;
    c.localHeaderOffset = offset;
    return entry;
}

}  // namespace

LocalScanResult ScanLocalHeaders(HFILE file, std::uint64_t firstHeader, const DescriptorCheck& check,
                                 const ScanProgress& progress) {
    LocalScanResult result;
    FileBytes bytes(file);
    std::uint64_t pos = firstHeader;
    auto stop = [&](ScanStop why) {
        result.Stop = why;
        result.StoppedAt = pos;
        return std::move(result);
    };
    for (;;) {
        if (pos == bytes.Size()) return stop(ScanStop::EndOfData);
        const std::uint8_t* sig = bytes.At(pos, 4);
        if (!sig) return stop(ScanStop::Damaged);
        if (Signature(sig) != kLocalHeaderSignature)
            return stop(EndsTheLocalRecords(Signature(sig)) ? ScanStop::EndOfData : ScanStop::Damaged);
        if (result.Entries.size() >= kMaxEntries) return stop(ScanStop::TooMany);

        const std::uint8_t* raw = bytes.At(pos, kLocalHeaderSize);
        if (!raw) return stop(ScanStop::Damaged);
        LocalHeaderBytes headerBytes;
        std::memcpy(headerBytes.data(), raw, headerBytes.size());
        LocalHeader local = ParseLocalHeader(headerBytes);
        std::string name, extra;
        const std::uint64_t nameAt = pos + kLocalHeaderSize;
        if (!bytes.Read(nameAt, local.nameLength, name) || !bytes.Read(nameAt + local.nameLength, local.extraLength, extra))
            return stop(ScanStop::Damaged);
        const std::uint64_t dataStart = nameAt + local.nameLength + local.extraLength;
        // Sizes of 4 GiB and more are in the Zip64 field, which the entry
        // does not keep: written again, it gets the field its values need.
        ApplyLocalZip64(local, extra);
        const DescriptorShape shape{HasZip64Block(extra) ? 8u : 4u};
        auto entry = RecreatedEntry(local, pos);
        const std::string kept = WithoutExtraBlock(extra, kZip64ExtraId);
        entry->Central.extraLength = static_cast<std::uint16_t>(kept.size());

        std::uint64_t next = 0;
        if (local.flags & kFlagDescriptor) {
            Descriptor d;
            if (!FindDescriptor(bytes, local, shape, dataStart, check, d)) return stop(ScanStop::Unresolved);
            entry->Central.crc32 = d.crc;
            entry->Central.compressedSize = d.compressedSize;
            entry->Central.uncompressedSize = d.uncompressedSize;
            next = d.next;
        } else {
            if (local.compressedSize > bytes.Size() - dataStart) return stop(ScanStop::Damaged);
            next = dataStart + local.compressedSize;
        }
        entry->SetTexts(name, kept, {}, DisplayNameFromStored(name, entry->Central.flags, entry->Central.hostSystem, kept));
        result.Entries.push_back(std::move(entry));
        if (progress) progress(result.Entries.size());
        pos = next;
    }
}

}  // namespace engine
