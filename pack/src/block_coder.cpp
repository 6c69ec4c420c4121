#include "block_coder.h"

#include <algorithm>

#include "tree_header.h"

namespace velpack {

void BlockCoder::Begin(Transfer* out, std::uint16_t* attr, unsigned level) {
    out_ = out;
    bits_.Begin(out);
    attr_ = attr;
    textDecided_ = false;
    level_ = level;
    compressedBits_ = 0;

    literalTree_.symbols = kLiteralLengthSymbols;
    literalTree_.longestCode = kMaxCodeBits;
    literalTree_.extraBits = kLengthExtraBits.data();
    literalTree_.extraBase = kLiteralCount + 1;
    literalTree_.fixedLengths = kTables.fixedLiteralLength.data();

    distanceTree_.symbols = kDistanceSymbols;
    distanceTree_.longestCode = kMaxCodeBits;
    distanceTree_.extraBits = kDistanceExtraBits.data();
    distanceTree_.extraBase = 0;
    distanceTree_.fixedLengths = kTables.fixedDistanceLength.data();

    codeLengthTree_.symbols = kCodeLengthSymbols;
    codeLengthTree_.longestCode = kMaxCodeLengthBits;
    codeLengthTree_.extraBits = kCodeLengthExtraBits.data();
    codeLengthTree_.extraBase = 0;
    codeLengthTree_.fixedLengths = nullptr;

    ResetBlock();
}

void BlockCoder::ResetBlock() {
    literalTree_.ClearFrequencies();
    distanceTree_.ClearFrequencies();
    codeLengthTree_.ClearFrequencies();
    literalTree_.freq[kEndOfBlock] = 1;
    lengths_ = {};
    std::fill_n(flags_.begin(), (symbolCount_ + 7) / 8, std::uint8_t{0});
    symbolCount_ = 0;
    matchCount_ = 0;
    checkpoint_ = FirstCheckpoint();
}

bool BlockCoder::ShouldClose(std::int64_t bytesInBlock) {
    if (symbolCount_ >= kBlockSymbolLimit) return true;
    checkpoint_ = std::min(symbolCount_ + kCheckInterval, kBlockSymbolLimit);
    return LooksWellCompressed(bytesInBlock);
}

// A block that already codes to less than half its input while most of its
// symbols are literals is closed early, so the next one gets codes of its own.
bool BlockCoder::LooksWellCompressed(std::int64_t bytesInBlock) const {
    std::int64_t estimate = static_cast<std::int64_t>(symbolCount_) * 8;
    for (int code = 0; code < kDistanceSymbols; ++code)
        estimate += static_cast<std::int64_t>(distanceTree_.freq[code]) * (5 + kDistanceExtraBits[code]);
    estimate >>= 3;
    return matchCount_ < symbolCount_ / 2 && estimate < bytesInBlock / 2;
}

void BlockCoder::DecideTextFlag() {
    std::uint32_t other = 0;
    std::uint32_t text = 0;
    for (int n = 0; n < 7; ++n) other += literalTree_.freq[n];
    for (int n = 7; n < 128; ++n) text += literalTree_.freq[n];
    for (int n = 128; n < kLiteralCount; ++n) other += literalTree_.freq[n];
    if (attr_) *attr_ = (text >> 2) >= other ? 1 : 0;
    textDecided_ = true;
}

std::uint64_t BlockCoder::CloseBlock(bool final) {
    if (!textDecided_) DecideTextFlag();

    BuildCodeTree(literalTree_, lengths_);
    BuildCodeTree(distanceTree_, lengths_);

    CountCodeLengths(literalTree_, codeLengthTree_);
    CountCodeLengths(distanceTree_, codeLengthTree_);
    BuildCodeTree(codeLengthTree_, lengths_);
    lengths_.dynamicBits += 3 * CodeLengthCount(codeLengthTree_) + 5 + 5 + 4;

    const std::int64_t dynamicBytes = (lengths_.dynamicBits + 10) / 8;
    const std::int64_t fixedBytes = (lengths_.fixedBits + 10) / 8;
    const unsigned finalBit = final ? 1 : 0;
    if (fixedBytes <= dynamicBytes) {
        bits_.PutBits(2 + finalBit, 3);
        EmitBlockData(kTables.fixedLiteralCode.data(), kTables.fixedLiteralLength.data(),
                      kTables.fixedDistanceCode.data(), kTables.fixedDistanceLength.data());
        compressedBits_ += 3 + static_cast<std::uint64_t>(lengths_.fixedBits);
    } else {
        bits_.PutBits(4 + finalBit, 3);
        EmitTreeHeader(literalTree_, distanceTree_, codeLengthTree_, bits_);
        EmitBlockData(literalTree_.code.data(), literalTree_.length.data(), distanceTree_.code.data(),
                      distanceTree_.length.data());
        compressedBits_ += 3 + static_cast<std::uint64_t>(lengths_.dynamicBits);
    }

    bits_.Drain();  // a block leaves the writer as the 16-bit buffer would
    ResetBlock();
    if (final) {
        bits_.AlignOutput();
        compressedBits_ += 7;
    }
    return compressedBits_ / 8;
}

void BlockCoder::EmitBlockData(const std::uint16_t* literalCodes, const std::uint8_t* literalLengths,
                               const std::uint16_t* distanceCodes, const std::uint8_t* distanceLengths) {
    // A match length's code and its extra bits go out as one bit string, and so
    // do a distance code and its extra bits: this block's strings, by length
    // value and by distance code.
    std::array<std::uint32_t, 256> lengthBits;
    std::array<std::uint8_t, 256> lengthSize;
    struct DistanceCoding {
        std::uint16_t code;
        std::uint16_t base;
        std::uint8_t length;
        std::uint8_t extra;
    };
    std::array<DistanceCoding, kDistanceSymbols> distanceCoding;
    if (matchCount_ != 0) {
        for (unsigned value = 0; value < 256; ++value) {
            const unsigned lengthCode = kTables.lengthCode[value];
            const unsigned symbol = kLiteralCount + 1 + lengthCode;
            lengthBits[value] = literalCodes[symbol] | (value - kTables.lengthBase[lengthCode]) << literalLengths[symbol];
            lengthSize[value] = static_cast<std::uint8_t>(literalLengths[symbol] + kLengthExtraBits[lengthCode]);
        }
        for (int code = 0; code < kDistanceSymbols; ++code)
            distanceCoding[code] = {distanceCodes[code], kTables.distanceBase[code], distanceLengths[code],
                                    kDistanceExtraBits[code]};
    }

    // The writer lives in a local while the block goes out, so that its register
    // stays in a register across the byte stores into the output buffer.
    BitWriter bits = bits_;
    const std::uint16_t* const distances = distances_.data();
    unsigned match = 0;
    for (unsigned n = 0; n < symbolCount_; ++n) {
        const unsigned value = symbols_[n];
        if ((flags_[n >> 3] >> (n & 7) & 1) == 0) {
            bits.Add(literalCodes[value], literalLengths[value]);
        } else {
            // At most 15 + 5 + 15 + 13 bits: they fit beside the 16 the writer may hold.
            bits.Drain();
            bits.Add(lengthBits[value], lengthSize[value]);
            const unsigned distance = distances[match++];
            const DistanceCoding& d = distanceCoding[DistanceCode(distance)];
            bits.Add(d.code | static_cast<std::uint64_t>(distance - d.base) << d.length, d.length + d.extra);
        }
        if (bits.Held() >= BitWriter::kRoomAfterDrain) bits.Drain();
    }
    bits.PutBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    bits_ = bits;
}

}  // namespace velpack
