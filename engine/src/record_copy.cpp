// Byte copies through the copy buffer and the joined runs of records that
// compaction and merging copy.
#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/byte_order.h"
#include "engine/fault_texts.h"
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
        if (got != piece) {
            // A short count without an error: the file ended there.
            if (got >= 0) errno = 0;
            return CopyResult::ReadFailed;
        }
        if (_hwrite(to, buffer.data(), piece) != piece) return CopyResult::WriteFailed;
        count -= static_cast<std::uint64_t>(piece);
    }
    return CopyResult::Ok;
}

std::optional<std::uint64_t> RecordLength(HFILE archive, const TZipEntry& entry) {
    const CentralHeader& c = entry.Central;
    std::uint64_t descriptor = 0;
    long back = Position(archive);
    LocalHeaderBytes raw{};
    errno = 0;
    if (_llseek(archive, static_cast<long>(c.localHeaderOffset), FILE_BEGIN) != static_cast<long>(c.localHeaderOffset) ||
        _hread(archive, raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size())) {
        const int error = errno;
        _llseek(archive, back, FILE_BEGIN);
        errno = error;
        return std::nullopt;
    }
    LocalHeader local = ParseLocalHeader(raw);
    if (local.signature != kLocalHeaderSignature) {
        _llseek(archive, back, FILE_BEGIN);
        errno = 0;
        return std::nullopt;
    }
    const std::uint64_t nameAndExtra = std::uint64_t{local.nameLength} + local.extraLength;
    if (local.flags & kFlagDescriptor) {
        // Behind a local header with a Zip64 field the descriptor
        // holds 8-byte sizes; it may start with its optional signature PK 7 8.
        std::string extra(local.extraLength, '\0');
        const bool wide = _llseek(archive, local.nameLength, FILE_CURRENT) >= 0 &&
                          _hread(archive, extra.data(), local.extraLength) == local.extraLength &&
                          HasZip64Block(extra);
        std::uint64_t after = c.localHeaderOffset + kLocalHeaderSize + nameAndExtra + c.compressedSize;
        std::uint8_t sig[4] = {};
        descriptor = wide ? 20 : 12;
        if (_llseek(archive, static_cast<long>(after), FILE_BEGIN) == static_cast<long>(after) &&
            _hread(archive, sig, 4) == 4 && GetLe32(sig) == kDescriptorSignature)
            descriptor += 4;
    }
    _llseek(archive, back, FILE_BEGIN);
    return kLocalHeaderSize + nameAndExtra + c.compressedSize + descriptor;
}

RunCopier::RunCopier(HFILE from, HFILE to, std::vector<std::uint8_t>& buffer)
    : from_(from), to_(to), buffer_(buffer),
      archiveLength_(static_cast<std::uint64_t>(std::max(platform::FileLength(from), 0L))) {}

CopyResult RunCopier::Add(const TZipEntry& entry, std::uint64_t& length) {
    auto fail = [&](std::string cause) {
        failed_ = &entry;
        cause_ = std::move(cause);
        return CopyResult::ReadFailed;
    };
    const std::optional<std::uint64_t> found = RecordLength(from_, entry);
    if (!found) return fail(errno ? ReadFaultCause(errno) : MissingLocalHeaderCause());
    length = *found;
    const std::uint64_t offset = entry.Central.localHeaderOffset;
    if (length > archiveLength_ - offset) return fail(ReadFaultCause(0));
    if (pending_ > 0 && (start_ + pending_ != offset || pending_ >= buffer_.size())) {
        CopyResult r = Flush();
        if (r != CopyResult::Ok) return r;
    }
    if (pending_ == 0) start_ = offset;
    pending_ += length;
    records_.push_back({offset + length, &entry});
    return CopyResult::Ok;
}

CopyResult RunCopier::Flush() {
    if (pending_ == 0) return CopyResult::Ok;
    std::uint64_t count = pending_;
    pending_ = 0;
    errno = 0;
    CopyResult r = _llseek(from_, static_cast<long>(start_), FILE_BEGIN) == static_cast<long>(start_)
                       ? CopyBytes(from_, to_, count, buffer_)
                       : CopyResult::ReadFailed;
    if (r == CopyResult::ReadFailed) {
        // The record that holds the first byte not read.
        const int error = errno;
        const long reached = Position(from_);
        const std::uint64_t at = reached < 0 ? start_ : static_cast<std::uint64_t>(reached);
        auto record = std::find_if(records_.begin(), records_.end(), [at](const Record& x) { return x.end > at; });
        failed_ = (record == records_.end() ? records_.back() : *record).entry;
        cause_ = ReadFaultCause(error);
    }
    records_.clear();
    return r;
}

std::string RunCopier::ReadFaultText() const {
    return failed_ ? DamagedEntryText(failed_->DisplayName(), cause_) : kDiskErrorText;
}

std::string DataFaultText(const Catalogue& catalogue, std::uint64_t position, int error) {
    const TZipEntry* holder = nullptr;
    for (const auto& entry : catalogue)
        if (entry.Central.localHeaderOffset <= position &&
            (!holder || entry.Central.localHeaderOffset > holder->Central.localHeaderOffset))
            holder = &entry;
    return holder ? DamagedEntryText(holder->DisplayName(), ReadFaultCause(error)) : kDiskErrorText;
}

std::string CopyFaultText(const RunCopier& runs, CopyResult result) {
    return result == CopyResult::ReadFailed ? runs.ReadFaultText() : kDiskErrorText;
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
