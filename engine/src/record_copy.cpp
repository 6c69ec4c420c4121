// Byte copies through the copy buffer and the joined runs of records that
// compaction and merging copy.
#include <algorithm>
#include <climits>

#include "engine/zip64_records.h"
#include "write_support.h"

namespace engine {
namespace {

// Shorter copies (headers, names, small records) are not worth the call.
constexpr std::uint64_t kKernelCopyThreshold = 64 * 1024;

}  // namespace

CopyResult CopyBytes(HFILE from, HFILE to, std::uint64_t count, std::vector<std::uint8_t>& buffer) {
    // Long runs between host files are copied by the kernel; what it leaves
    // (other media, an error, the end of the source) goes through the buffer,
    // which also tells a failed read from a failed write.
    if (count >= kKernelCopyThreshold) {
        const long moved = platform::CopyBetween(from, to, static_cast<long>(std::min<std::uint64_t>(count, LONG_MAX)));
        if (moved > 0) count -= static_cast<std::uint64_t>(moved);
    }
    while (count > 0) {
        long piece = static_cast<long>(std::min<std::uint64_t>(count, buffer.size()));
        long got = _hread(from, buffer.data(), piece);
        if (got != piece) return CopyResult::ReadFailed;
        if (_hwrite(to, buffer.data(), piece) != piece) return CopyResult::WriteFailed;
        count -= static_cast<std::uint64_t>(piece);
    }
    return CopyResult::Ok;
}

std::optional<std::uint64_t> RecordLength(HFILE archive, const TZipEntry& entry) {
    const CentralHeader& c = entry.Central;
    std::uint64_t nameAndExtra = std::uint64_t{c.nameLength} + c.extraLength;
    std::uint64_t descriptor = 0;
    long back = Position(archive);
    LocalHeaderBytes raw{};
    bool readFailed = false;
    // A read that fails (not one that ends with the file) leaves the length unknown.
    auto read = [&](void* into, long count) {
        const long got = _hread(archive, into, count);
        readFailed = readFailed || got < 0;
        return got == count;
    };
    if (_llseek(archive, static_cast<long>(c.localHeaderOffset), FILE_BEGIN) == static_cast<long>(c.localHeaderOffset) &&
        read(raw.data(), static_cast<long>(raw.size()))) {
        LocalHeader local = ParseLocalHeader(raw);
        if (local.signature == kLocalHeaderSignature) {
            nameAndExtra = std::uint64_t{local.nameLength} + local.extraLength;
            if (local.flags & 0x0008) {
                // Behind a local header with a Zip64 field the descriptor
                // holds 8-byte sizes; it may start with its optional signature PK 7 8.
                std::string extra(local.extraLength, '\0');
                const bool wide = _llseek(archive, local.nameLength, FILE_CURRENT) >= 0 &&
                                  read(extra.data(), local.extraLength) && HasZip64Block(extra);
                std::uint64_t after = c.localHeaderOffset + kLocalHeaderSize + nameAndExtra + c.compressedSize;
                std::uint8_t sig[4] = {};
                descriptor = wide ? 20 : 12;
                if (_llseek(archive, static_cast<long>(after), FILE_BEGIN) == static_cast<long>(after) &&
                    read(sig, 4) && sig[0] == 0x50 && sig[1] == 0x4B && sig[2] == 0x07 && sig[3] == 0x08)
                    descriptor += 4;
            }
        }
    }
    _llseek(archive, back, FILE_BEGIN);
    if (readFailed) return std::nullopt;
    return kLocalHeaderSize + nameAndExtra + c.compressedSize + descriptor;
}

CopyResult RunCopier::Add(std::uint64_t offset, std::uint64_t length) {
    if (pending_ > 0 && (start_ + pending_ != offset || pending_ >= buffer_.size())) {
        CopyResult r = Flush();
        if (r != CopyResult::Ok) return r;
    }
    if (pending_ == 0) start_ = offset;
    pending_ += length;
    return CopyResult::Ok;
}

CopyResult RunCopier::Flush() {
    if (pending_ == 0) return CopyResult::Ok;
    std::uint64_t count = pending_;
    pending_ = 0;
    if (_llseek(from_, static_cast<long>(start_), FILE_BEGIN) != static_cast<long>(start_)) return CopyResult::ReadFailed;
    return CopyBytes(from_, to_, count, buffer_);
}

std::uint64_t CatalogueBytes(const Catalogue& catalogue, const std::function<bool(const TZipEntry&)>& kept) {
    std::uint64_t total = kEndRecordSize;
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        if (kept && !kept(catalogue[i])) continue;
        const CentralHeader& c = catalogue[i].Central;
        total += kLocalHeaderSize + kCentralHeaderSize + 2 * (std::uint64_t{c.nameLength} + c.extraLength) +
                 c.commentLength + c.compressedSize;
    }
    return total;
}

}  // namespace engine
