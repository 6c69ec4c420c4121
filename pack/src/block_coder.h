// Collects the literals and matches of the open block, decides where a block
// ends, and writes each block with the fixed or the dynamic codes, whichever is
// shorter. Judges from the first block whether the input is text.
#pragma once

#include <array>
#include <cstdint>

#include "bit_writer.h"
#include "code_tree.h"
#include "deflate_tables.h"
#include "transfer.h"

namespace velpack {

inline constexpr unsigned kSymbolBufferSize = 8192;
inline constexpr unsigned kDistanceBufferSize = 8192;
inline constexpr unsigned kFlagBufferSize = 1024;

class BlockCoder {
public:
    // Per call: empty block, no bits written yet, text flag undecided.
    void Begin(Transfer* out, std::uint16_t* attr, unsigned level);

    // Record one literal or one match (length value + 3 at `distance`). True at a
    // checkpoint: the caller then asks ShouldClose whether the block ends here.
    bool RecordLiteral(unsigned byte) {
        const unsigned n = symbolCount_;
        symbols_[n] = static_cast<std::uint8_t>(byte);
        ++literalTree_.freq[byte];
        symbolCount_ = n + 1;
        return n + 1 == checkpoint_;
    }
    bool RecordMatch(unsigned distance, unsigned value) {
        const unsigned n = symbolCount_;
        symbols_[n] = static_cast<std::uint8_t>(value);
        flags_[n >> 3] = static_cast<std::uint8_t>(flags_[n >> 3] | 1u << (n & 7));
        distances_[matchCount_++] = static_cast<std::uint16_t>(distance - 1);
        ++literalTree_.freq[kLiteralCount + 1 + kTables.lengthCode[value]];
        ++distanceTree_.freq[DistanceCode(distance - 1)];
        symbolCount_ = n + 1;
        return n + 1 == checkpoint_;
    }
    // At a checkpoint: whether the open block, which covers bytesInBlock input
    // bytes so far, should be closed now. Above level 2 a block is looked at every
    // 4,096 symbols; any block closes at 8,191.
    bool ShouldClose(std::int64_t bytesInBlock);

    // Codes and writes the open block and starts a new one; with `final` the
    // stream is also aligned and flushed. Gives the compressed bytes so far.
    std::uint64_t CloseBlock(bool final);

private:
    void ResetBlock();
    bool LooksWellCompressed(std::int64_t bytesInBlock) const;
    void DecideTextFlag();
    void EmitBlockData(const std::uint16_t* literalCodes, const std::uint8_t* literalLengths,
                       const std::uint16_t* distanceCodes, const std::uint8_t* distanceLengths);
    unsigned FirstCheckpoint() const { return level_ > 2 ? kCheckInterval : kBlockSymbolLimit; }

    static constexpr unsigned kCheckInterval = 4096;
    static constexpr unsigned kBlockSymbolLimit = kSymbolBufferSize - 1;

    Transfer* out_ = nullptr;
    BitWriter bits_;
    std::uint16_t* attr_ = nullptr;
    bool textDecided_ = false;
    unsigned level_ = 0;

    std::array<std::uint8_t, kSymbolBufferSize> symbols_{};
    std::array<std::uint16_t, kDistanceBufferSize> distances_{};
    std::array<std::uint8_t, kFlagBufferSize> flags_{};  // bit per symbol, 1 = match; cleared per block
    unsigned symbolCount_ = 0;
    unsigned matchCount_ = 0;
    unsigned checkpoint_ = 0;  // symbol count at which ShouldClose is asked next

    CodeTree literalTree_;
    CodeTree distanceTree_;
    CodeTree codeLengthTree_;
    BlockLengths lengths_;
    std::uint64_t compressedBits_ = 0;  // 64 bits: more than 512 MB of output must still count right
};

}  // namespace velpack
