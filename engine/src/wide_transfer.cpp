#include "engine/wide_transfer.h"

#include <algorithm>
#include <cstddef>

#include "platform/crc32.h"

namespace engine {

void WideTransfer::Begin(std::uint64_t readBound, std::uint64_t writeBound, bool discardOutput,
                         std::uint64_t progressTotal, bool progressOnRead) {
    active_ = true;
    discard_ = discardOutput;
    refused_ = false;
    progressOnRead_ = progressOnRead;
    readLeft_ = readBound;
    writeLeft_ = writeBound;
    progressTotal_ = progressTotal;
    read_ = written_ = 0;
    crc_ = 0;
    // Without a bound nothing is refused, and the library's CRC is the entry's.
    keepCrc_ = writeBound != kNoBound;
}

long WideTransfer::ReadRoom(long requested) const {
    if (requested <= 0) return 0;
    return static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(requested), readLeft_));
}

long WideTransfer::WriteRoom(long requested) {
    if (requested <= 0) return 0;
    if (static_cast<std::uint64_t>(requested) <= writeLeft_) return requested;
    refused_ = true;
    return static_cast<long>(writeLeft_);
}

void WideTransfer::Read(long count) {
    if (count <= 0) return;
    const auto n = static_cast<std::uint64_t>(count);
    if (readLeft_ != kNoBound) readLeft_ -= std::min(n, readLeft_);
    read_ += n;
}

void WideTransfer::Written(const void* data, long count) {
    if (count <= 0) return;
    const auto n = static_cast<std::uint64_t>(count);
    if (writeLeft_ != kNoBound) writeLeft_ -= std::min(n, writeLeft_);
    written_ += n;
    if (keepCrc_) crc_ = platform::Crc32(crc_, data, static_cast<std::size_t>(count));
}

std::uint16_t WideTransfer::Percent() const {
    if (progressTotal_ == 0) return 0;
    const std::uint64_t done = std::min(progressOnRead_ ? read_ : written_, progressTotal_);
    return static_cast<std::uint16_t>(static_cast<double>(done) * 100.0 / static_cast<double>(progressTotal_));
}

}  // namespace engine
