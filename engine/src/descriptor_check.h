// Confirming the data descriptors that the rebuild's walk over the local
// records finds, in time linear in the data. The walk offers the candidates of
// one entry in order of position; each claims that the data ends there with a
// CRC and sizes. Checking each by expanding the data up to it would expand the
// data once per candidate, so instead:
// - stored data keeps a running CRC from the data's start, extended to each
//   candidate in turn;
// - deflated data is expanded once, as far as its stream goes; a candidate
//   whose CRC differs from that expansion's is refused at once, and one that
//   matches is confirmed by expanding exactly its length;
// - every entry gets a bounded number of such exact checks, after which its
//   end counts as not found.
#pragma once

#include <cstdint>

#include "engine/local_scan.h"
#include "engine/zip_file.h"

namespace engine {

class DescriptorConfirmer {
public:
    DescriptorConfirmer(TZipFile& zip, HFILE file);

    // The DescriptorCheck of ScanLocalHeaders.
    bool operator()(const LocalHeader& local, std::uint64_t dataStart, std::uint32_t crc,
                    std::uint64_t compressedSize, std::uint64_t uncompressedSize);

private:
    bool StoredCrcIs(std::uint64_t end, std::uint32_t crc);
    bool ExpandsTo(const LocalHeader& local, std::uint64_t dataStart, std::uint64_t length,
                   std::uint64_t uncompressedSize, std::uint32_t& crc);

    TZipFile& zip_;
    HFILE file_;
    std::uint64_t fileSize_ = 0;
    // State of the entry whose data starts at start_.
    std::uint64_t start_ = UINT64_MAX;
    std::uint64_t crcEnd_ = 0;  // the running CRC covers [start_, crcEnd_)
    std::uint32_t runningCrc_ = 0;
    bool expandedWhole_ = false;
    bool wholeExpanded_ = false;  // the whole expansion ran
    std::uint32_t wholeCrc_ = 0;
    int exactChecksLeft_ = 0;
};

}  // namespace engine
