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

    // distance 0 records the literal `value`; otherwise a match of length
    // value + 3 at `distance`. bytesInBlock is how much input the open block
    // covers so far. True when the block should be closed.
    bool RecordSymbol(unsigned distance, unsigned value, std::int64_t bytesInBlock) {
        symbols_[symbolCount_++] = static_cast<std::uint8_t>(value);
        if (distance == 0) {
            ++literalTree_.freq[value];
        } else {
            distances_[matchCount_++] = static_cast<std::uint16_t>(distance - 1);
            ++literalTree_.freq[kLiteralCount + 1 + kTables.lengthCode[value]];
            ++distanceTree_.freq[DistanceCode(distance - 1)];
            flagByte_ |= flagBit_;
        }
        flagBit_ <<= 1;
        if ((symbolCount_ & 7) == 0) {
            flags_[flagCount_++] = flagByte_;
            flagByte_ = 0;
            flagBit_ = 1;
        }
        if (level_ > 2 && (symbolCount_ & 0xFFF) == 0 && LooksWellCompressed(bytesInBlock)) return true;
        return symbolCount_ == kSymbolBufferSize - 1 || matchCount_ == kDistanceBufferSize;
    }

    // Codes and writes the open block and starts a new one; with `final` the
    // stream is also aligned and flushed. Gives the compressed bytes so far.
    std::uint64_t CloseBlock(bool final);

private:
    void ResetBlock();
    bool LooksWellCompressed(std::int64_t bytesInBlock) const;
    void DecideTextFlag();
    void EmitBlockData(const std::uint16_t* literalCodes, const std::uint8_t* literalLengths,
                       const std::uint16_t* distanceCodes, const std::uint8_t* distanceLengths);

    Transfer* out_ = nullptr;
    BitWriter bits_;
    std::uint16_t* attr_ = nullptr;
    bool textDecided_ = false;
    unsigned level_ = 0;

    std::array<std::uint8_t, kSymbolBufferSize> symbols_{};
    std::array<std::uint16_t, kDistanceBufferSize> distances_{};
    std::array<std::uint8_t, kFlagBufferSize> flags_{};
    unsigned symbolCount_ = 0;
    unsigned matchCount_ = 0;
    unsigned flagCount_ = 0;
    std::uint8_t flagByte_ = 0;
    std::uint8_t flagBit_ = 1;

    CodeTree literalTree_;
    CodeTree distanceTree_;
    CodeTree codeLengthTree_;
    BlockLengths lengths_;
    std::uint64_t compressedBits_ = 0;  // 64 bits: more than 512 MB of output must still count right
};

}  // namespace velpack
