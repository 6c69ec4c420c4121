#include "descriptor_check.h"

#include <algorithm>
#include <vector>

#include "engine/codec_bridge.h"
#include "engine/traditional_cipher.h"
#include "platform/crc32.h"

namespace engine {
namespace {

// Exact checks one entry may cost: a real descriptor is confirmed by the first
// whose CRC matches; more only come from data made to look like descriptors.
constexpr int kExactChecksPerEntry = 8;
// The expansion as far as the stream goes has no size to stop at.
constexpr std::uint64_t kNoSize = UINT64_MAX;

}  // namespace

DescriptorConfirmer::DescriptorConfirmer(TZipFile& zip, HFILE file) : zip_(zip), file_(file) {
    const long length = platform::FileLength(file);
    fileSize_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

bool DescriptorConfirmer::operator()(const LocalHeader& local, std::uint64_t dataStart, std::uint32_t crc,
                                     std::uint64_t compressedSize, std::uint64_t uncompressedSize) {
    if (dataStart != start_) {
        start_ = dataStart;
        crcEnd_ = dataStart;
        runningCrc_ = 0;
        expandedWhole_ = false;
        wholeExpanded_ = false;
        exactChecksLeft_ = kExactChecksPerEntry;
    }
    const bool encrypted = (local.flags & kFlagEncrypted) != 0;
    if (local.method == kMethodStored) {
        const std::uint64_t header = encrypted ? kEncryptionHeaderSize : 0;
        if (compressedSize != std::uint64_t{uncompressedSize} + header) return false;
    }
    // Without the password or the method, the shape of the candidate is all there is.
    if (encrypted || !CanExpandMethod(local.method)) return true;
    if (local.method == kMethodStored) return StoredCrcIs(dataStart + compressedSize, crc);

    if (local.method == kMethodDeflated && !expandedWhole_) {
        expandedWhole_ = true;
        const std::uint64_t available = fileSize_ - std::min(fileSize_, dataStart);
        // The stream ends before the file does: what follows is the rest of the archive.
        wholeExpanded_ = ExpandsTo(local, dataStart, available, kNoSize, wholeCrc_) ||
                         zip_.LastDecode.result == VELUNPACK_DATA_LEFT;
    }
    if (local.method == kMethodDeflated && (!wholeExpanded_ || wholeCrc_ != crc)) return false;
    if (exactChecksLeft_ <= 0) return false;
    --exactChecksLeft_;
    std::uint32_t produced = 0;
    return ExpandsTo(local, dataStart, compressedSize, uncompressedSize, produced) && produced == crc;
}

bool DescriptorConfirmer::StoredCrcIs(std::uint64_t end, std::uint32_t crc) {
    if (end < crcEnd_ || end > fileSize_) return false;
    std::vector<std::uint8_t>& buffer = zip_.CopyBuffer;
    if (end > crcEnd_ && _llseek(file_, static_cast<long>(crcEnd_), FILE_BEGIN) != static_cast<long>(crcEnd_))
        return false;
    while (crcEnd_ < end) {
        const long piece = static_cast<long>(std::min<std::uint64_t>(end - crcEnd_, buffer.size()));
        if (_hread(file_, buffer.data(), piece) != piece) return false;
        runningCrc_ = platform::Crc32(runningCrc_, buffer.data(), static_cast<std::size_t>(piece));
        crcEnd_ += static_cast<std::uint64_t>(piece);
    }
    return runningCrc_ == crc;
}

bool DescriptorConfirmer::ExpandsTo(const LocalHeader& local, std::uint64_t dataStart, std::uint64_t length,
                                    std::uint64_t uncompressedSize, std::uint32_t& crc) {
    HFILE handle = file_;
    if (_llseek(handle, static_cast<long>(dataStart), FILE_BEGIN) != static_cast<long>(dataStart)) return false;
    return zip_.Expand(handle, 0, length, uncompressedSize, local.method, local.flags, crc, "");
}

}  // namespace engine
