// Explode: ZIP method 6 (imploded). Two or three Shannon-Fano trees, then
// literals and (distance, length) pairs over a 4 KiB or 8 KiB dictionary, kept
// in the 32 KiB window of the work area.
#include <algorithm>
#include <cstdint>

#include "decode_table.h"
#include "member_io.h"
#include "sliding_window.h"

namespace velunpack {

namespace {

// Explode's own statuses; 1 to 3 are those of the table builder.
enum ExplodeStatus : int {
    kExplodeOk = 0,
    kExplodeBadCode = 1,             // a bit pattern no code has, or an incomplete tree
    kExplodeBadTreeDescription = 4,  // a description that does not fill its tree exactly
    kExplodeInputEnded = 5,          // compressed bytes ran out early
    kExplodeOutputStopped = 6,       // the output refused more bytes (short write or size limit)
};

// The library's status for one of explode's.
int DecodeStatusOf(int status) {
    switch (status) {
    case kExplodeOk: return kDecodeOk;
    case kExplodeInputEnded: return kDecodeInputEnded;
    case kExplodeOutputStopped: return WriteFailed() ? kDecodeWriteFailed : kDecodeOutputLimit;
    default: return kDecodeBadData;
    }
}

constexpr unsigned kFlagBigDictionary = 2;
constexpr unsigned kFlagLiteralTree = 4;

constexpr std::uint32_t kWindowSize = 32768;
constexpr std::uint32_t kWideDistanceTableAbove = 200000;

// Bits least significant first, one byte at a time from ReadByte. Past the end of
// the input it supplies zero bits so that a lookup can peek its full width near
// the end, and remembers how many; consuming any of them means the input ended
// in the middle of a code.
class ExplodeBits {
public:
    void Need(int n) {
        while (count_ < n) {
            int byte = ended_ ? -1 : ReadByte();
            if (byte < 0) {
                byte = 0;
                ended_ = true;
                phantom_ += 8;
            }
            bits_ |= static_cast<std::uint64_t>(byte) << count_;
            count_ += 8;
        }
    }
    std::uint32_t Peek() const { return static_cast<std::uint32_t>(bits_); }
    void Drop(int n) {
        bits_ >>= n;
        count_ -= n;
    }
    std::uint32_t Take(int n) {
        Need(n);
        const std::uint32_t value = static_cast<std::uint32_t>(bits_) & ((1u << n) - 1);
        Drop(n);
        return value;
    }
    bool Overrun() const { return count_ < phantom_; }

private:
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int phantom_ = 0;
    bool ended_ = false;
};

// Code lengths of an n-symbol tree from its byte-aligned run-length description.
int ReadTreeDescription(std::uint8_t* lengths, int n) {
    const int header = ReadByte();
    if (header < 0) return kExplodeBadTreeDescription;
    int filled = 0;
    for (int i = 0; i <= header; ++i) {
        const int byte = ReadByte();
        if (byte < 0) return kExplodeBadTreeDescription;
        const int run = (byte >> 4) + 1;
        const int length = (byte & 15) + 1;
        if (filled + run > n) return kExplodeBadTreeDescription;
        std::fill_n(lengths + filled, run, static_cast<std::uint8_t>(length));
        filled += run;
    }
    return filled == n ? kExplodeOk : kExplodeBadTreeDescription;
}

// Holds one tree's decode table for the length of the member.
class Tree {
public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() { FreeDecodeTable(table_); }

    // Reads the tree's description and builds its table; gives 0 or the first failure.
    int Read(unsigned n, unsigned directCount, const std::uint16_t* bases, const std::uint8_t* extras,
             unsigned width) {
        std::uint8_t lengths[256];
        if (int status = ReadTreeDescription(lengths, static_cast<int>(n)); status != kExplodeOk) return status;
        return BuildDecodeTable(lengths, n, directCount, bases, extras, &width, &table_);
    }

    // The slot of the next code, or null for a bit pattern that no code has. The
    // trees' codes are the canonical ones with every bit inverted, hence the
    // complement of the input bits as the index.
    const DecodeEntry* Decode(ExplodeBits& in) const {
        in.Need(static_cast<int>(table_->rootBits));
        const DecodeEntry* e = &table_->entries[~in.Peek() & ((1u << table_->rootBits) - 1)];
        if (IsSubTableLink(e->op)) {
            in.Drop(e->bits);
            const unsigned subBits = e->op - kOpLiteral;
            in.Need(static_cast<int>(subBits));
            e = &SubTableOf(*table_, *e)[~in.Peek() & ((1u << subBits) - 1)];
        }
        if (e->op == kOpInvalid) return nullptr;
        in.Drop(e->bits);
        return e;
    }

private:
    DecodeTable* table_ = nullptr;
};

// Bases and extra bits of the length and distance symbols of one variant. The
// length symbol 63 takes 8 more bits; no other symbol has extra bits.
struct SymbolBases {
    std::uint16_t length[64];
    std::uint8_t lengthExtra[64];
    std::uint16_t distance[64];
    std::uint8_t distanceExtra[64];

    SymbolBases(unsigned minLength, int lowDistanceBits) {
        for (unsigned i = 0; i < 64; ++i) {
            length[i] = static_cast<std::uint16_t>(minLength + i);
            lengthExtra[i] = i == 63 ? 8 : 0;
            distance[i] = static_cast<std::uint16_t>(1 + (i << lowDistanceBits));
            distanceExtra[i] = 0;
        }
    }
};

int DecodeData(ExplodeBits& in, int lowDistanceBits, const Tree* literals, const Tree& lengths,
               const Tree& distances) {
    SlidingWindow<kWindowSize> window(WorkArea());
    // A damaged or cut member still hands over what it decoded: the caller's CRC
    // check reports it, and the bytes before the damage are not lost.
    auto stop = [&window](int status) {
        window.Finish();
        return status;
    };

    // Counted in 64 bits: a 32-bit declared size may be anything up to 4 GiB.
    std::int64_t remaining = DeclaredUnpackedSize();
    while (remaining > 0) {
        bool ok;
        if (in.Take(1)) {
            int byte;
            if (literals) {
                const DecodeEntry* e = literals->Decode(in);
                if (!e) return stop(kExplodeBadCode);
                byte = e->value;
            } else {
                byte = static_cast<int>(in.Take(8));
            }
            if (in.Overrun()) return stop(kExplodeInputEnded);
            ok = window.Put(static_cast<std::uint8_t>(byte));
            remaining -= 1;
        } else {
            const std::uint32_t low = in.Take(lowDistanceBits);
            const DecodeEntry* d = distances.Decode(in);
            if (!d) return stop(kExplodeBadCode);
            const std::uint32_t distance = d->value + low;
            const DecodeEntry* l = lengths.Decode(in);
            if (!l) return stop(kExplodeBadCode);
            const std::uint32_t length = l->value + (l->op ? in.Take(l->op) : 0);
            if (in.Overrun()) return stop(kExplodeInputEnded);
            ok = window.Copy(distance, length);
            remaining -= length;
        }
        // A short write or a member decoding past its declared size ends it here.
        if (!ok || WriteFailed()) return kExplodeOutputStopped;
    }
    // The data ends with the declared size: what may follow is no concern of the stream's.
    return window.Finish() ? kExplodeOk : kExplodeOutputStopped;
}

}  // namespace

int Explode(unsigned flags) {
    const bool literalTree = (flags & kFlagLiteralTree) != 0;
    const int lowDistanceBits = (flags & kFlagBigDictionary) ? 7 : 6;
    const SymbolBases bases(literalTree ? 3 : 2, lowDistanceBits);

    Tree literals, lengths, distances;
    if (literalTree) {
        if (int status = literals.Read(256, 256, nullptr, nullptr, 9); status != kExplodeOk)
            return DecodeStatusOf(status);
    }
    if (int status = lengths.Read(64, 0, bases.length, bases.lengthExtra, 7); status != kExplodeOk)
        return DecodeStatusOf(status);
    const unsigned distanceWidth = DeclaredPackedSize() > kWideDistanceTableAbove ? 8 : 7;
    if (int status = distances.Read(64, 0, bases.distance, bases.distanceExtra, distanceWidth); status != kExplodeOk)
        return DecodeStatusOf(status);

    ExplodeBits in;
    return DecodeStatusOf(DecodeData(in, lowDistanceBits, literalTree ? &literals : nullptr, lengths, distances));
}

}  // namespace velunpack
