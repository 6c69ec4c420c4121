#include "block_coder.h"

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
    symbolCount_ = 0;
    matchCount_ = 0;
    flagCount_ = 0;
    flagByte_ = 0;
    flagBit_ = 1;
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
    flags_[flagCount_] = flagByte_;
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

    bits_.Settle();  // a block leaves the writer as the 16-bit buffer would
    ResetBlock();
    if (final) {
        bits_.AlignOutput();
        compressedBits_ += 7;
    }
    return compressedBits_ / 8;
}

void BlockCoder::EmitBlockData(const std::uint16_t* literalCodes, const std::uint8_t* literalLengths,
                               const std::uint16_t* distanceCodes, const std::uint8_t* distanceLengths) {
    unsigned match = 0;
    unsigned flagIndex = 0;
    std::uint8_t flag = 0;
    for (unsigned n = 0; n < symbolCount_; ++n) {
        if ((n & 7) == 0) flag = flags_[flagIndex++];
        const unsigned value = symbols_[n];
        if ((flag & 1) == 0) {
            bits_.PutBits(literalCodes[value], literalLengths[value]);
        } else {
            const unsigned lengthCode = kTables.lengthCode[value];
            const unsigned symbol = kLiteralCount + 1 + lengthCode;
            bits_.PutBits(literalCodes[symbol], literalLengths[symbol]);
            if (const unsigned extra = kLengthExtraBits[lengthCode])
                bits_.PutBits(value - kTables.lengthBase[lengthCode], extra);
            const unsigned distance = distances_[match++];
            const unsigned distanceCode = DistanceCode(distance);
            bits_.PutBits(distanceCodes[distanceCode], distanceLengths[distanceCode]);
            if (const unsigned extra = kDistanceExtraBits[distanceCode])
                bits_.PutBits(distance - kTables.distanceBase[distanceCode], extra);
        }
        flag >>= 1;
    }
    bits_.PutBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
}

}  // namespace velpack
