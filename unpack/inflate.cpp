// Method 8, the deflate format of RFC 1951, and method 9, its 64 KiB variant
// (deflate64: a 64 KiB window, length symbol 285 with 16 extra bits for lengths
// up to 65,538, and distance symbols 30 and 31 with 14 extra bits each).
//
// The member is decoded straight into a buffer far larger than the window the
// format needs. Bytes go to the output from there in whole blocks, without a
// copy; when the buffer is full, its last 32 or 64 KiB (the window) move to its start
// and decoding goes on behind them. Every match source is thus contiguous behind
// the write position, and the fast loop may write a few bytes past a match's end
// (the slack at the buffer's end takes them). A distance reaching before the
// member's first byte is invalid, so nothing of an earlier member can show through
// and the buffer never needs clearing.
#include <algorithm>
#include <cstring>

#include "inflate_tables.h"
#include "member_io.h"

namespace velunpack {
namespace {

// Decoding stops at this position to flush and slide; the rest of the buffer is
// the slack of the longest ordinary match and the word-wide copies.
constexpr std::size_t kSlideAt = kInflateBufferSize - kInflateBufferSlack;
constexpr unsigned kShortestLongMatch = 259;  // deflate64 only: copied piece by piece
static_assert(kInflateBufferSlack >= kShortestLongMatch + 16, "the slack must take a match and its word copies");

// Length symbols 257..287 and distance symbols 0..31; 286 and 287 must never
// occur, 30 and 31 only in deflate64.
constexpr std::uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                           35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, kNoSuchSymbol, kNoSuchSymbol};
constexpr std::uint16_t kLengthBase64[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3, 0,  0};
constexpr std::uint8_t kLengthExtra64[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                             3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, kNoSuchSymbol, kNoSuchSymbol};
constexpr std::uint16_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                             49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,             6,
                                             7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, kNoSuchSymbol, kNoSuchSymbol};
constexpr std::uint8_t kDistanceExtra64[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                               7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr SymbolMeaning kCodeLengthMeaning{0, nullptr, nullptr};

// The two formats.
struct Deflate {
    static constexpr std::size_t kWindowSize = 32768;
    static constexpr bool kLongMatches = false;
    static constexpr unsigned kMaxDistanceCodes = 30;
    static constexpr SymbolMeaning kLiterals{257, kLengthBase, kLengthExtra};
    static constexpr SymbolMeaning kDistances{0, kDistanceBase, kDistanceExtra};
};
struct Deflate64 {
    static constexpr std::size_t kWindowSize = 65536;
    static constexpr bool kLongMatches = true;
    static constexpr unsigned kMaxDistanceCodes = 32;
    static constexpr SymbolMeaning kLiterals{257, kLengthBase64, kLengthExtra64};
    static constexpr SymbolMeaning kDistances{0, kDistanceBase, kDistanceExtra64};
};
static_assert(kSlideAt - Deflate64::kWindowSize >= kBlockSize, "a slide must free at least one output block");

constexpr unsigned kMaxLiteralCodes = 286;
constexpr std::uint32_t kSmallMember = 4096;  // compressed bytes
constexpr unsigned kSmallLiteralRootBits = 8;
constexpr unsigned kSmallDistanceRootBits = 5;
constexpr unsigned kFixedLiteralBits = 9;
constexpr unsigned kFixedDistanceBits = 5;

inline std::uint64_t LowBits(std::uint64_t v, unsigned n) { return v & ((std::uint64_t{1} << n) - 1); }

// The fixed codes' tables of a format, built once for the library's life.
template <class Format>
struct FixedTables {
    InflateEntry literalStorage[1u << kFixedLiteralBits];
    InflateEntry distanceStorage[1u << kFixedDistanceBits];
    InflateTable literals, distances;

    FixedTables() {
        std::uint8_t lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        BuildInflateTable(lengths, 288, Format::kLiterals, kFixedLiteralBits, literalStorage, &literals);
        std::fill(lengths, lengths + 32, 5);
        BuildInflateTable(lengths, 32, Format::kDistances, kFixedDistanceBits, distanceStorage, &distances);
    }
};

template <class Format>
const FixedTables<Format>& Fixed() {
    static const FixedTables<Format> tables;
    return tables;
}

int TableFailure() { return kDecodeBadData; }

// Copies a match whose source lies `distance` behind `out`; may write up to fifteen
// bytes past the match's end.
inline void CopyMatch(std::uint8_t* out, std::size_t distance, unsigned length) {
    const std::uint8_t* src = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 16) {
        do {
            std::memcpy(out, src, 16);
            out += 16;
            src += 16;
        } while (out < end);
    } else if (distance >= 8) {
        // Each eight bytes read here were written before they are read.
        do {
            std::memcpy(out, src, 8);
            std::memcpy(out + 8, src + 8, 8);
            out += 16;
            src += 16;
        } while (out < end);
    } else if (distance == 1) {
        const std::uint64_t pattern = 0x0101010101010101ull * *src;
        do {
            std::memcpy(out, &pattern, 8);
            out += 8;
        } while (out < end);
    } else if (length < 16) {
        for (unsigned i = 0; i < length; ++i) out[i] = src[i];
    } else {
        // A short period: the copied part doubles with each piece.
        for (std::size_t i = 0; i < distance; ++i) out[i] = src[i];
        std::size_t done = distance;
        while (done < length) {
            const std::size_t piece = std::min<std::size_t>(length - done, done);
            std::memcpy(out + done, out, piece);
            done += piece;
        }
    }
}

template <class Format>
class Inflater {
public:
    int Run();

private:
    // Bit reader: a 64-bit buffer, least significant bit next. Bits above `count_`
    // are either zero or copies of the unread bytes at `in_`, so refills may OR
    // whole words in. When the input is used up, zero bytes are appended as
    // "phantom" bytes; a step that consumed any of them has run past the end of
    // the member.
    bool NextChunk();
    void RefillSlow();
    bool Overrun() const { return phantomBytes_ * 8 > count_; }
    void Drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    std::uint32_t Take(unsigned n) {
        const auto v = static_cast<std::uint32_t>(LowBits(bits_, n));
        Drop(n);
        return v;
    }
    std::uint32_t Bits(unsigned n) {
        if (count_ < n) RefillSlow();
        return Take(n);
    }
    // The slot for the next code of `table`, past a link; its own bits still unread.
    InflateEntry Lookup(const InflateTable& table) {
        InflateEntry e = table.entries[LowBits(bits_, table.rootBits)];
        if (e & kEntryLink) {
            Drop(EntryTotalBits(e));
            e = table.entries[EntryValue(e) + LowBits(bits_, EntryCodeBits(e))];
        }
        return e;
    }
    // The length or distance a slot gives, its bits consumed.
    unsigned TakeValue(InflateEntry e) {
        const unsigned total = EntryTotalBits(e);
        const auto v = EntryValue(e) + static_cast<unsigned>(LowBits(bits_, total) >> EntryCodeBits(e));
        Drop(total);
        return v;
    }

    int StoredBlock();
    int DynamicBlock();
    int ReadCodeLengths(const InflateTable& codeLengthTable, std::uint8_t* lengths, unsigned total);
    int DecodeData(const InflateTable& literals, const InflateTable* distances);
    int FastLoop(const InflateTable& literals, const InflateTable* distances, bool* endOfBlock);
    int SlowStep(const InflateTable& literals, const InflateTable* distances, bool* endOfBlock);

    int Slide();
    int Flush(std::size_t n);
    int CopyLong(std::size_t distance, unsigned length);

    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    unsigned phantomBytes_ = 0;
    const std::uint8_t* in_ = nullptr;
    const std::uint8_t* inEnd_ = nullptr;
    bool inputDry_ = false;

    std::uint8_t* const buffer_ = InflateBuffer();
    std::size_t pos_ = 0;
    std::size_t pendingStart_ = 0;  // bytes before this one have gone out already
};

template <class Format>
bool Inflater<Format>::NextChunk() {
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

template <class Format>
void Inflater<Format>::RefillSlow() {
    while (count_ <= 56) {
        if (in_ == inEnd_ && !NextChunk()) {
            ++phantomBytes_;  // zero bits; using any of them is an overrun
            count_ += 8;
            continue;
        }
        bits_ |= static_cast<std::uint64_t>(*in_++) << count_;
        count_ += 8;
    }
}

template <class Format>
int Inflater<Format>::Flush(std::size_t n) {
    const std::size_t start = pendingStart_;
    pendingStart_ += n;
    if (n && !PutBytes(buffer_ + start, n)) return kDecodeOutputLimit;
    if (WriteFailed()) return kDecodeWriteFailed;  // nothing more would be written
    return kDecodeOk;
}

// Passes the whole blocks waiting on (the output takes them without a copy) and
// moves the window to the buffer's start.
template <class Format>
int Inflater<Format>::Slide() {
    if (int status = Flush((pos_ - pendingStart_) / kBlockSize * kBlockSize)) return status;
    const std::size_t shift = pos_ - Format::kWindowSize;
    std::memmove(buffer_, buffer_ + shift, Format::kWindowSize);
    pos_ = Format::kWindowSize;
    pendingStart_ -= shift;  // fewer than a block wait, all inside the window
    return kDecodeOk;
}

// A deflate64 match longer than the slack takes: copied in pieces, sliding the
// window between them. The distance was checked against the output already.
template <class Format>
int Inflater<Format>::CopyLong(std::size_t distance, unsigned length) {
    while (length > 0) {
        if (pos_ >= kSlideAt)
            if (int status = Slide()) return status;
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(length, kSlideAt - pos_));
        CopyMatch(buffer_ + pos_, distance, piece);
        pos_ += piece;
        length -= piece;
    }
    return kDecodeOk;
}

template <class Format>
int Inflater<Format>::StoredBlock() {
    Drop(count_ & 7);
    if (count_ < 32) RefillSlow();
    const std::uint32_t len = Take(16);
    const std::uint32_t nlen = Take(16);
    if (Overrun()) return kDecodeInputEnded;
    if (len != (~nlen & 0xFFFF)) return kDecodeBadData;
    unsigned left = len;
    // Whole bytes still in the bit buffer come first.
    while (left > 0 && count_ >= 8) {
        if (count_ <= phantomBytes_ * 8) return kDecodeInputEnded;
        if (pos_ >= kSlideAt)
            if (int status = Slide()) return status;
        buffer_[pos_++] = static_cast<std::uint8_t>(Take(8));
        --left;
    }
    if (left == 0) return kDecodeOk;
    bits_ = 0;  // the copy below moves past bytes the buffer may mirror
    while (left > 0) {
        if (in_ == inEnd_ && !NextChunk()) return kDecodeInputEnded;
        if (pos_ >= kSlideAt)
            if (int status = Slide()) return status;
        const std::size_t piece = std::min<std::size_t>({left, static_cast<std::size_t>(inEnd_ - in_), kSlideAt - pos_});
        std::memcpy(buffer_ + pos_, in_, piece);
        in_ += piece;
        pos_ += piece;
        left -= static_cast<unsigned>(piece);
    }
    return kDecodeOk;
}

// The code lengths of a dynamic block's two codes. The bit reader lives in
// locals here: the byte stores into `lengths` could otherwise alias it and
// force a reload for every symbol.
template <class Format>
int Inflater<Format>::ReadCodeLengths(const InflateTable& codeLengthTable, std::uint8_t* lengths, unsigned total) {
    std::uint64_t bits = bits_;
    unsigned count = count_;
    unsigned phantomBits = phantomBytes_ * 8;
    auto take = [&](unsigned n) {
        const auto v = static_cast<unsigned>(LowBits(bits, n));
        bits >>= n;
        count -= n;
        return v;
    };
    auto refill = [&] {
        bits_ = bits;
        count_ = count;
        RefillSlow();
        bits = bits_;
        count = count_;
        phantomBits = phantomBytes_ * 8;
    };
    int status = kDecodeOk;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        if (count < 16) refill();
        InflateEntry e = codeLengthTable.entries[LowBits(bits, codeLengthTable.rootBits)];
        if (e & kEntryLink) {
            take(EntryTotalBits(e));
            e = codeLengthTable.entries[EntryValue(e) + LowBits(bits, EntryCodeBits(e))];
        }
        if (e & kEntryInvalid) {
            status = kDecodeBadData;
            break;
        }
        take(EntryTotalBits(e));
        const unsigned symbol = EntryValue(e);
        unsigned repeat = 0, value = 0;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            previous = symbol;
        } else if (symbol == 16) {
            repeat = 3 + take(2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + take(3);
            previous = 0;
        } else {
            repeat = 11 + take(7);
            previous = 0;
        }
        if (phantomBits > count) {  // a symbol read from past the input's end
            status = kDecodeInputEnded;
            break;
        }
        if (repeat) {
            if (i + repeat > total) {  // a repeat past the end
                status = kDecodeBadData;
                break;
            }
            std::fill(lengths + i, lengths + i + repeat, static_cast<std::uint8_t>(value));
            i += repeat;
        }
    }
    bits_ = bits;
    count_ = count;
    return status;
}

template <class Format>
int Inflater<Format>::DynamicBlock() {
    if (count_ < 14) RefillSlow();
    const unsigned literalCount = Take(5) + 257;
    const unsigned distanceCount = Take(5) + 1;
    const unsigned codeLengthCount = Take(4) + 4;
    if (Overrun()) return kDecodeInputEnded;
    if (literalCount > kMaxLiteralCodes || distanceCount > Format::kMaxDistanceCodes) return kDecodeBadData;

    std::uint8_t lengths[kMaxLiteralCodes + Format::kMaxDistanceCodes] = {};
    std::uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i) codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Bits(3));
    if (Overrun()) return kDecodeInputEnded;

    DynamicInflateTables& storage = InflateTables();
    InflateTable codeLengthTable;
    if (BuildInflateTable(codeLengths, 19, kCodeLengthMeaning, kCodeLengthRootBits, storage.codeLengths,
                          &codeLengthTable) != kInflateTableOk)
        return TableFailure();
    if (int status = ReadCodeLengths(codeLengthTable, lengths, literalCount + distanceCount)) return status;
    if (lengths[256] == 0) return kDecodeBadData;  // no end of block: the block could never end

    // A small member is over before wide first-level tables would pay for filling
    // them; narrower ones send its rare long codes to the second level instead.
    const bool small = DeclaredPackedSize() < kSmallMember;
    InflateTable literals, distances;
    if (BuildInflateTable(lengths, literalCount, Format::kLiterals, small ? kSmallLiteralRootBits : kLiteralRootBits,
                          storage.literals, &literals) != kInflateTableOk)
        return TableFailure();
    // A block of literals only may have no distance code at all (RFC 1951, 3.2.7);
    // any match in it then finds no distance and fails as invalid.
    const bool noDistances = std::all_of(lengths + literalCount, lengths + literalCount + distanceCount,
                                         [](std::uint8_t l) { return l == 0; });
    if (!noDistances && BuildInflateTable(lengths + literalCount, distanceCount, Format::kDistances,
                                          small ? kSmallDistanceRootBits : kDistanceRootBits,
                                          storage.distances, &distances) != kInflateTableOk)
        return TableFailure();
    return DecodeData(literals, noDistances ? nullptr : &distances);
}

// One symbol with every bound checked: used near the end of the input chunk. A
// code read from the phantom bits past the input's end reports the end of the
// input, whatever it decodes to.
template <class Format>
int Inflater<Format>::SlowStep(const InflateTable& literals, const InflateTable* distances, bool* endOfBlock) {
    RefillSlow();
    InflateEntry e = Lookup(literals);
    if (!(e & kEntryLiteral)) {
        if ((e & kEntryExceptional) || !distances) {
            Drop(EntryTotalBits(e));
            if (Overrun()) return kDecodeInputEnded;
            if (!(e & kEntryEndOfBlock)) return kDecodeBadData;
            *endOfBlock = true;
            return kDecodeOk;
        }
        const unsigned length = TakeValue(e);
        e = Lookup(*distances);
        if (e & kEntryExceptional) {
            Drop(EntryTotalBits(e));
            return Overrun() ? kDecodeInputEnded : kDecodeBadData;
        }
        const unsigned distance = TakeValue(e);
        if (Overrun()) return kDecodeInputEnded;
        if (distance > pos_) return kDecodeBadData;  // before the member's first byte
        if (Format::kLongMatches && length >= kShortestLongMatch) return CopyLong(distance, length);
        CopyMatch(buffer_ + pos_, distance, length);
        pos_ += length;
        return kDecodeOk;
    }
    Drop(EntryTotalBits(e));
    if (Overrun()) return kDecodeInputEnded;
    buffer_[pos_++] = static_cast<std::uint8_t>(EntryValue(e));
    return kDecodeOk;
}

// The bulk of the decoding. The bit reader and the write position live in locals
// here: stores into the buffer could otherwise alias them and force reloads.
template <class Format>
int Inflater<Format>::FastLoop(const InflateTable& literals, const InflateTable* distances, bool* endOfBlock) {
    // Each step refills at most three times (four for deflate64), 7 bytes at most each.
    constexpr std::ptrdiff_t kInputMargin = Format::kLongMatches ? 32 : 24;
    if (inEnd_ - in_ < kInputMargin) return kDecodeOk;
    const InflateEntry* const lit = literals.entries;
    const std::uint64_t litMask = (std::uint64_t{1} << literals.rootBits) - 1;
    const InflateEntry* const dist = distances ? distances->entries : nullptr;
    const std::uint64_t distMask = distances ? (std::uint64_t{1} << distances->rootBits) - 1 : 0;

    std::uint64_t bits = bits_;
    unsigned count = count_;
    const std::uint8_t* in = in_;
    const std::uint8_t* const inLimit = inEnd_ - kInputMargin;
    std::uint8_t* const buffer = buffer_;
    std::uint8_t* out = buffer + pos_;
    std::uint8_t* const outLimit = buffer + kSlideAt;
    int status = kDecodeOk;

    // Only the low six bits of `count` mean anything: slots are subtracted whole
    // (their consumed bits sit in their low five bits), which saves masking them.
    auto refill = [&] {
        std::uint64_t word;
        std::memcpy(&word, in, 8);  // little-endian host
        bits |= word << (count & 63);
        in += (~count & 63) >> 3;
        count |= 56;
    };
    auto consume = [&](InflateEntry e) {
        bits >>= (e & 63);
        count -= e;
    };
    auto putLiteral = [&](InflateEntry e) { *out++ = static_cast<std::uint8_t>(EntryValue(e)); };

    // The slot of the next symbol is looked up before the step that precedes it
    // ends, so that its load overlaps a match's copy; refills keep the low bits.
    refill();
    InflateEntry e = lit[bits & litMask];
    while (in <= inLimit && out < outLimit) {
        refill();
        if (e & kEntryLiteral) {
            // Literals come in runs: four first-level slots need no refill.
            consume(e);
            putLiteral(e);
            e = lit[bits & litMask];
            if (e & kEntryLiteral) {
                consume(e);
                putLiteral(e);
                e = lit[bits & litMask];
                if (e & kEntryLiteral) {
                    consume(e);
                    putLiteral(e);
                    // Three first-level codes leave at least 23 bits: enough for a
                    // fourth symbol of any kind but a distance.
                    e = lit[bits & litMask];
                    if (e & kEntryLiteral) {
                        consume(e);
                        putLiteral(e);
                        refill();
                        e = lit[bits & litMask];
                        continue;
                    }
                }
            }
        }
        if (e & kEntryExceptional) {
            if (e & kEntryLink) {
                consume(e);
                e = lit[EntryValue(e) + LowBits(bits, EntryCodeBits(e))];
                if (e & kEntryLiteral) {
                    consume(e);
                    putLiteral(e);
                    e = lit[bits & litMask];
                    continue;
                }
            }
            if (e & kEntryExceptional) {
                if (e & kEntryEndOfBlock) {
                    consume(e);
                    *endOfBlock = true;
                } else {
                    status = kDecodeBadData;
                }
                break;
            }
        }
        if (!dist) {
            status = kDecodeBadData;
            break;
        }
        // Deflate64's 16 extra length bits may need more than the bits left.
        if (Format::kLongMatches) refill();
        const unsigned length =
            EntryValue(e) + static_cast<unsigned>(LowBits(bits, EntryTotalBits(e)) >> EntryCodeBits(e));
        consume(e);
        refill();
        e = dist[bits & distMask];
        if (e & kEntryExceptional) {
            if (e & kEntryLink) {
                consume(e);
                e = dist[EntryValue(e) + LowBits(bits, EntryCodeBits(e))];
            }
            if (e & kEntryExceptional) {
                status = kDecodeBadData;
                break;
            }
        }
        const std::size_t distance =
            EntryValue(e) + static_cast<std::size_t>(LowBits(bits, EntryTotalBits(e)) >> EntryCodeBits(e));
        consume(e);
        if (distance > static_cast<std::size_t>(out - buffer)) {
            status = kDecodeBadData;  // before the member's first byte
            break;
        }
        if (Format::kLongMatches && length >= kShortestLongMatch) {
            pos_ = static_cast<std::size_t>(out - buffer);
            status = CopyLong(distance, length);
            out = buffer + pos_;
            if (status || out >= outLimit) break;
            refill();
            e = lit[bits & litMask];
            continue;
        }
        refill();
        e = lit[bits & litMask];
        CopyMatch(out, distance, length);
        out += length;
    }
    bits_ = bits;
    count_ = count & 63;
    in_ = in;
    pos_ = static_cast<std::size_t>(out - buffer);
    return status;
}

template <class Format>
int Inflater<Format>::DecodeData(const InflateTable& literals, const InflateTable* distances) {
    for (;;) {
        if (pos_ >= kSlideAt)
            if (int status = Slide()) return status;
        bool endOfBlock = false;
        if (int status = FastLoop(literals, distances, &endOfBlock)) return status;
        if (endOfBlock) return kDecodeOk;
        if (pos_ >= kSlideAt) continue;
        // Near the end of the input chunk: one step with every bound checked.
        if (int status = SlowStep(literals, distances, &endOfBlock)) return status;
        if (endOfBlock) return kDecodeOk;
    }
}

template <class Format>
int Inflater<Format>::Run() {
    for (bool last = false; !last;) {
        if (count_ < 3) RefillSlow();
        last = Take(1) != 0;
        const unsigned type = Take(2);
        if (Overrun()) return kDecodeInputEnded;
        int status = kDecodeOk;
        switch (type) {
        case 0: status = StoredBlock(); break;
        case 1: status = DecodeData(Fixed<Format>().literals, &Fixed<Format>().distances); break;
        case 2: status = DynamicBlock(); break;
        default: return kDecodeBadData;  // block type 3
        }
        if (status) return status;
    }
    if (Flush(pos_ - pendingStart_) == kDecodeOutputLimit) return kDecodeOutputLimit;
    // Whole bytes the bit buffer holds beyond the last code are the stream's no more.
    const unsigned heldBytes = count_ / 8 > phantomBytes_ ? count_ / 8 - phantomBytes_ : 0;
    return InputLeftOver(heldBytes + static_cast<std::size_t>(inEnd_ - in_)) ? kDecodeInputLeft : kDecodeOk;
}

}  // namespace

int Inflate() {
    Inflater<Deflate> inflater;
    return inflater.Run();
}

int Inflate64() {
    Inflater<Deflate64> inflater;
    return inflater.Run();
}

}  // namespace velunpack
