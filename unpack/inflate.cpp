// Method 8: the deflate format of RFC 1951. The last 32,768 output bytes stay in
// the work area as the sliding window; full windows go to the output.
#include <algorithm>
#include <cstring>

#include "decode_table.h"
#include "member_io.h"

namespace velunpack {
namespace {

constexpr unsigned kWindowSize = 32768;
constexpr unsigned kMaxMatch = 258;

// Lookup widths of the first-level tables.
constexpr unsigned kDynamicLiteralBits = 9;
constexpr unsigned kDynamicDistanceBits = 6;
constexpr unsigned kCodeLengthBits = 7;
constexpr unsigned kFixedLiteralBits = 7;
constexpr unsigned kFixedDistanceBits = 5;

// Length symbols 257..287 and distance symbols 0..29; 286 and 287 are invalid.
constexpr std::uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                           35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, kOpInvalid, kOpInvalid};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned kMaxLiteralCodes = 286;
constexpr unsigned kMaxDistanceCodes = 30;

// A table that could not be built ends the block: out of memory, or a code set
// that is empty, over-subscribed or incomplete.
int TableFailure(int tableStatus) { return tableStatus == kTableNoMemory ? kDecodeNoMemory : kDecodeBadData; }

// Owns a table chain for the length of a block.
class TableHolder {
public:
    TableHolder() = default;
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;
    ~TableHolder() { FreeDecodeTable(table_); }
    DecodeTable** Slot() { return &table_; }
    const DecodeTable* Get() const { return table_; }

private:
    DecodeTable* table_ = nullptr;
};

class Inflater {
public:
    int Run();

private:
    // Bit reader: a 64-bit buffer, least significant bit next. Bits above `bitCount_`
    // are either zero or copies of the unread bytes at `in_`, so refills may OR
    // whole words in. When the input is used up, zero bytes are appended as
    // "phantom" bytes; a decoder step that consumed any of them has run past the
    // end of the member.
    bool NextChunk();
    void RefillSlow();
    void RefillFast();
    bool HaveFastInput() const { return inEnd_ - in_ >= 8; }
    bool Overrun() const { return phantomBytes_ * 8 > bitCount_; }
    std::uint32_t Peek(unsigned n) const { return static_cast<std::uint32_t>(bitBuffer_ & ((1ull << n) - 1)); }
    void Drop(unsigned n) {
        bitBuffer_ >>= n;
        bitCount_ -= n;
    }
    std::uint32_t Take(unsigned n) {
        const std::uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // Reads n bits (n <= 32), refilling as needed.
    std::uint32_t Bits(unsigned n) {
        if (bitCount_ < n) RefillSlow();
        return Take(n);
    }
    DecodeEntry Decode(const DecodeTable& table) {
        DecodeEntry e = table.entries[Peek(table.rootBits)];
        if (IsSubTableLink(e.op)) {
            Drop(e.bits);
            e = SubTableOf(table, e)[Peek(e.op - kOpLiteral)];
        }
        Drop(e.bits);
        return e;
    }

    int StoredBlock();
    int FixedBlock();
    int DynamicBlock();
    int DecodeData(const DecodeTable& literals, const DecodeTable* distances);
    int SlowStep(const DecodeTable& literals, const DecodeTable* distances, bool* endOfBlock);

    int PutLiteral(std::uint8_t byte) {
        window_[position_++] = byte;
        return position_ == kWindowSize ? FlushFullWindow() : kDecodeOk;
    }
    int CopyMatch(unsigned length, unsigned distance);
    int FlushFullWindow();

    std::uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
    unsigned phantomBytes_ = 0;
    const std::uint8_t* in_ = nullptr;
    const std::uint8_t* inEnd_ = nullptr;
    bool inputDry_ = false;

    std::uint8_t* window_ = WorkArea();
    unsigned position_ = 0;
    std::uint64_t flushedWindows_ = 0;  // bytes of this member already passed out of the window

    TableHolder fixedLiterals_, fixedDistances_;
};

bool Inflater::NextChunk() {
    if (inputDry_) return false;
    const std::uint8_t* data = nullptr;
    const std::size_t n = ReadBytes(&data, kBlockSize);
    if (n == 0) {
        inputDry_ = true;
        return false;
    }
    in_ = data;
    inEnd_ = data + n;
    return true;
}

void Inflater::RefillSlow() {
    while (bitCount_ <= 56) {
        if (in_ == inEnd_ && !NextChunk()) {
            ++phantomBytes_;  // zero bits; using any of them is an overrun
            bitCount_ += 8;
            continue;
        }
        bitBuffer_ |= static_cast<std::uint64_t>(*in_++) << bitCount_;
        bitCount_ += 8;
    }
}

void Inflater::RefillFast() {
    std::uint64_t word;
    std::memcpy(&word, in_, 8);  // little-endian host
    bitBuffer_ |= word << bitCount_;
    in_ += (63 - bitCount_) >> 3;
    bitCount_ |= 56;
}

int Inflater::FlushFullWindow() {
    position_ = 0;
    flushedWindows_ += kWindowSize;
    if (!FlushWindow(kWindowSize)) return kDecodeOutputLimit;
    if (WriteFailed()) return kDecodeWriteFailed;  // nothing more would be written
    return kDecodeOk;
}

// The general copy: the source may lie in the older part of the window (behind
// the write position after a wrap) and the copy may cross the window's end.
int Inflater::CopyMatch(unsigned length, unsigned distance) {
    if (distance > flushedWindows_ + position_) return kDecodeBadData;  // before the entry's first byte
    unsigned source = (position_ - distance) & (kWindowSize - 1);
    while (length > 0) {
        const unsigned piece = std::min(length, kWindowSize - std::max(source, position_));
        std::uint8_t* d = window_ + position_;
        const std::uint8_t* s = window_ + source;
        if (source < position_ && position_ - source >= piece)
            std::memcpy(d, s, piece);
        else
            for (unsigned i = 0; i < piece; ++i) d[i] = s[i];  // overlapping: repeats the pattern
        position_ += piece;
        source = (source + piece) & (kWindowSize - 1);
        length -= piece;
        if (position_ == kWindowSize)
            if (int status = FlushFullWindow()) return status;
    }
    return kDecodeOk;
}

int Inflater::StoredBlock() {
    Drop(bitCount_ & 7);
    if (bitCount_ < 32) RefillSlow();
    const std::uint32_t len = Take(16);
    const std::uint32_t nlen = Take(16);
    if (Overrun()) return kDecodeInputEnded;
    if (len != (~nlen & 0xFFFF)) return kDecodeBadData;
    unsigned left = len;
    while (left > 0 && bitCount_ >= 8) {
        if (bitCount_ <= phantomBytes_ * 8) return kDecodeInputEnded;
        if (int status = PutLiteral(static_cast<std::uint8_t>(Take(8)))) return status;
        --left;
    }
    if (left == 0) return kDecodeOk;
    bitBuffer_ = 0;  // the copy below moves past bytes the buffer may mirror
    while (left > 0) {
        if (in_ == inEnd_ && !NextChunk()) return kDecodeInputEnded;
        const unsigned piece = std::min<unsigned>({left, static_cast<unsigned>(inEnd_ - in_), kWindowSize - position_});
        std::memcpy(window_ + position_, in_, piece);
        in_ += piece;
        position_ += piece;
        left -= piece;
        if (position_ == kWindowSize)
            if (int status = FlushFullWindow()) return status;
    }
    return kDecodeOk;
}

int Inflater::FixedBlock() {
    if (!fixedLiterals_.Get()) {
        std::uint8_t lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        unsigned width = kFixedLiteralBits;
        int status = BuildDecodeTable(lengths, 288, 257, kLengthBase, kLengthExtra, &width, fixedLiterals_.Slot());
        if (status != kTableOk) return TableFailure(status);
        std::fill(lengths, lengths + 30, 5);
        width = kFixedDistanceBits;
        status = BuildDecodeTable(lengths, 30, 0, kDistanceBase, kDistanceExtra, &width, fixedDistances_.Slot());
        if (status != kTableOk && status != kTableIncomplete) return TableFailure(status);  // two of 32 codes are unused
    }
    return DecodeData(*fixedLiterals_.Get(), fixedDistances_.Get());
}

int Inflater::DynamicBlock() {
    if (bitCount_ < 14) RefillSlow();
    const unsigned literalCount = Take(5) + 257;
    const unsigned distanceCount = Take(5) + 1;
    const unsigned codeLengthCount = Take(4) + 4;
    if (Overrun()) return kDecodeInputEnded;
    if (literalCount > kMaxLiteralCodes || distanceCount > kMaxDistanceCodes) return kDecodeBadData;

    std::uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
    std::uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i) codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Bits(3));
    if (Overrun()) return kDecodeInputEnded;
    {
        TableHolder codeLengthTable;
        unsigned width = kCodeLengthBits;
        if (int status = BuildDecodeTable(codeLengths, 19, 19, nullptr, nullptr, &width, codeLengthTable.Slot()))
            return TableFailure(status);
        const unsigned total = literalCount + distanceCount;
        unsigned previous = 0;
        for (unsigned i = 0; i < total;) {
            if (bitCount_ < 16) RefillSlow();
            const DecodeEntry e = Decode(*codeLengthTable.Get());
            if (e.op == kOpInvalid) return kDecodeBadData;
            const unsigned symbol = e.value;
            unsigned repeat = 0, value = 0;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                previous = symbol;
            } else if (symbol == 16) {
                repeat = 3 + Take(2);
                value = previous;
            } else if (symbol == 17) {
                repeat = 3 + Take(3);
                previous = 0;
            } else {
                repeat = 11 + Take(7);
                previous = 0;
            }
            if (Overrun()) return kDecodeInputEnded;
            if (repeat) {
                if (i + repeat > total) return kDecodeBadData;  // a repeat past the end
                std::fill(lengths + i, lengths + i + repeat, static_cast<std::uint8_t>(value));
                i += repeat;
            }
        }
    }
    if (lengths[256] == 0) return kDecodeBadData;  // no end of block: the block could never end

    TableHolder literals, distances;
    unsigned width = kDynamicLiteralBits;
    if (int status = BuildDecodeTable(lengths, literalCount, 257, kLengthBase, kLengthExtra, &width, literals.Slot()))
        return TableFailure(status);
    // A block of literals only may have no distance code at all (RFC 1951, 3.2.7);
    // any match in it then finds no distance and fails as invalid.
    const bool noDistances = std::all_of(lengths + literalCount, lengths + literalCount + distanceCount,
                                         [](std::uint8_t l) { return l == 0; });
    if (!noDistances) {
        width = kDynamicDistanceBits;
        if (int status = BuildDecodeTable(lengths + literalCount, distanceCount, 0, kDistanceBase, kDistanceExtra,
                                          &width, distances.Slot()))
            return TableFailure(status);
    }
    return DecodeData(*literals.Get(), distances.Get());
}

// One symbol with every bound checked: used near the end of the input chunk and
// of the window.
int Inflater::SlowStep(const DecodeTable& literals, const DecodeTable* distances, bool* endOfBlock) {
    RefillSlow();
    DecodeEntry e = Decode(literals);
    if (Overrun()) return kDecodeInputEnded;
    if (e.op == kOpLiteral) return PutLiteral(static_cast<std::uint8_t>(e.value));
    if (e.op == kOpEndOfBlock) {
        *endOfBlock = true;
        return kDecodeOk;
    }
    if (e.op == kOpInvalid || !distances) return kDecodeBadData;
    const unsigned length = e.value + Take(e.op);
    e = Decode(*distances);
    if (e.op == kOpInvalid) return kDecodeBadData;
    const unsigned distance = e.value + Take(e.op);
    if (Overrun()) return kDecodeInputEnded;
    return CopyMatch(length, distance);
}

int Inflater::DecodeData(const DecodeTable& literals, const DecodeTable* distances) {
    const DecodeEntry* lit = literals.entries;
    const std::uint32_t litMask = (1u << literals.rootBits) - 1;
    for (;;) {
        // Fast loop: at least 8 input bytes in the chunk and room for a longest match
        // in the window, so one refill serves a whole length/distance pair.
        while (HaveFastInput() && position_ <= kWindowSize - kMaxMatch) {
            RefillFast();
            DecodeEntry e = lit[bitBuffer_ & litMask];
            if (IsSubTableLink(e.op)) {
                Drop(e.bits);
                e = SubTableOf(literals, e)[Peek(e.op - kOpLiteral)];
            }
            Drop(e.bits);
            if (e.op == kOpLiteral) {
                window_[position_++] = static_cast<std::uint8_t>(e.value);
                continue;
            }
            if (e.op == kOpEndOfBlock) return kDecodeOk;
            if (e.op == kOpInvalid || !distances) return kDecodeBadData;
            const unsigned length = e.value + Take(e.op);
            e = Decode(*distances);
            if (e.op == kOpInvalid) return kDecodeBadData;
            const unsigned distance = e.value + Take(e.op);
            if (distance > position_) {
                if (int status = CopyMatch(length, distance)) return status;
                continue;
            }
            std::uint8_t* d = window_ + position_;
            const std::uint8_t* s = d - distance;
            position_ += length;
            if (distance >= 8) {
                unsigned n = length;
                for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
                for (; n > 0; --n) *d++ = *s++;
            } else if (distance == 1) {
                std::memset(d, *s, length);
            } else {
                for (unsigned n = 0; n < length; ++n) d[n] = s[n];
            }
            if (position_ == kWindowSize)
                if (int status = FlushFullWindow()) return status;
        }
        bool endOfBlock = false;
        if (int status = SlowStep(literals, distances, &endOfBlock)) return status;
        if (endOfBlock) return kDecodeOk;
    }
}

int Inflater::Run() {
    for (bool last = false; !last;) {
        if (bitCount_ < 3) RefillSlow();
        last = Take(1) != 0;
        const unsigned type = Take(2);
        if (Overrun()) return kDecodeInputEnded;
        int status = kDecodeOk;
        switch (type) {
        case 0: status = StoredBlock(); break;
        case 1: status = FixedBlock(); break;
        case 2: status = DynamicBlock(); break;
        default: return kDecodeBadData;  // block type 3
        }
        if (status) return status;
    }
    if (!FlushWindow(position_)) return kDecodeOutputLimit;
    return kDecodeOk;
}

}  // namespace

int Inflate() {
    Inflater inflater;
    return inflater.Run();
}

}  // namespace velunpack
