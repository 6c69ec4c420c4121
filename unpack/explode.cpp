// Explode: ZIP method 6 (imploded). Two or three Shannon-Fano trees, then
// literals and (distance, length) pairs over a 4 KiB or 8 KiB dictionary, kept
// in the 32 KiB window of the work area.
#include <algorithm>
#include <cstdint>

#include "member_io.h"
#include "shannon_fano_table.h"
#include "sliding_window.h"

namespace velunpack {

namespace {

// Explode's own statuses; 1 to 3 are those of the table builder.
enum ExplodeStatus : int {
    kExplodeOk = 0,
    kExplodeBadCode = 1,             // a bit pattern no code has, or an incomplete tree
    kExplodeBadTreeDescription = 4,  // a description that does not fill its tree exactly
    kExplodeInputMismatch = 5,       // compressed bytes ran out early or were left over
    kExplodeOutputStopped = 6,       // the output refused more bytes (short write or size limit)
};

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

int ReadTree(ShannonFanoTable& table, int n, int width) {
    std::uint8_t lengths[256];
    const int status = ReadTreeDescription(lengths, n);
    if (status != kExplodeOk) return status;
    return table.Build(lengths, n, width);
}

// Next symbol of a tree, or -1 for a pattern that no code has.
int Decode(ExplodeBits& in, const ShannonFanoTable& table) {
    in.Need(table.Width());
    const ShannonFanoTable::Entry* e = &table.First(~in.Peek());
    if (e->kind == ShannonFanoTable::kSubTable) {
        in.Drop(table.Width());
        in.Need(e->bits);
        e = &table.Sub(*e, ~in.Peek());
    }
    if (e->kind != ShannonFanoTable::kSymbol) return -1;
    in.Drop(e->bits);
    return static_cast<int>(e->value);
}

int DecodeData(ExplodeBits& in, unsigned flags, const ShannonFanoTable* literals,
               const ShannonFanoTable& lengths, const ShannonFanoTable& distances) {
    const int lowDistanceBits = (flags & kFlagBigDictionary) ? 7 : 6;
    const std::uint32_t minLength = literals ? 3 : 2;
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
                byte = Decode(in, *literals);
                if (byte < 0) return stop(kExplodeBadCode);
            } else {
                byte = static_cast<int>(in.Take(8));
            }
            if (in.Overrun()) return stop(kExplodeInputMismatch);
            ok = window.Put(static_cast<std::uint8_t>(byte));
            remaining -= 1;
        } else {
            const std::uint32_t low = in.Take(lowDistanceBits);
            const int distanceSymbol = Decode(in, distances);
            if (distanceSymbol < 0) return stop(kExplodeBadCode);
            const int lengthSymbol = Decode(in, lengths);
            if (lengthSymbol < 0) return stop(kExplodeBadCode);
            std::uint32_t length = minLength + static_cast<std::uint32_t>(lengthSymbol);
            if (lengthSymbol == 63) length += in.Take(8);
            if (in.Overrun()) return stop(kExplodeInputMismatch);
            const std::uint32_t distance = 1 + low + (static_cast<std::uint32_t>(distanceSymbol) << lowDistanceBits);
            ok = window.Copy(distance, length);
            remaining -= length;
        }
        // A short write or a member decoding past its declared size ends it here.
        if (!ok || WriteFailed()) return kExplodeOutputStopped;
    }
    if (!window.Finish()) return kExplodeOutputStopped;
    return ReadByte() >= 0 ? kExplodeInputMismatch : kExplodeOk;
}

}  // namespace

int Explode(unsigned flags) {
    ShannonFanoTable literals, lengths, distances;
    const bool literalTree = (flags & kFlagLiteralTree) != 0;
    if (literalTree) {
        if (int status = ReadTree(literals, 256, 9); status != kExplodeOk) return status;
    }
    if (int status = ReadTree(lengths, 64, 7); status != kExplodeOk) return status;
    const int distanceWidth = DeclaredPackedSize() > kWideDistanceTableAbove ? 8 : 7;
    if (int status = ReadTree(distances, 64, distanceWidth); status != kExplodeOk) return status;

    ExplodeBits in;
    return DecodeData(in, flags, literalTree ? &literals : nullptr, lengths, distances);
}

}  // namespace velunpack
