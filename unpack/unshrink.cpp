// Unshrink: ZIP method 1 (shrunk). LZW with codes of 9 to 13 bits; code 256
// escapes the control codes 1 (one more bit per code) and 2 (partial clear:
// strings that no other string extends are freed and their codes reused).
#include <cstdint>
#include <cstring>

#include "member_io.h"

namespace velunpack {

namespace {

constexpr int kFirstCodeSize = 9;
constexpr int kLastCodeSize = 13;
constexpr std::uint32_t kControlCode = 256;
constexpr std::uint32_t kFirstFreeCode = 257;
constexpr std::uint32_t kCodeLimit = 8192;  // one past the highest 13-bit code
constexpr std::uint16_t kFree = 0xFFFF;
constexpr std::uint16_t kMark = 0x8000;
constexpr std::size_t kStackSize = 8192;

// The three tables in the work area: prefix (codes 0 to 8,192), suffix, stack.
struct ShrinkTables {
    std::uint16_t* prefix;
    std::uint8_t* suffix;
    std::uint8_t* stack;

    static ShrinkTables In(std::uint8_t* area) {
        // The prefix table needs 16-bit alignment; the area has a few spare bytes.
        const std::size_t skew = reinterpret_cast<std::uintptr_t>(area) % alignof(std::uint16_t);
        std::uint8_t* base = area + skew;
        ShrinkTables t;
        t.prefix = reinterpret_cast<std::uint16_t*>(base);
        t.suffix = base + (kCodeLimit + 1) * sizeof(std::uint16_t);
        t.stack = t.suffix + kCodeLimit;
        return t;
    }
};
static_assert(1 + (kCodeLimit + 1) * 2 + kCodeLimit + kStackSize <= kWorkAreaSize);

class CodeReader {
public:
    explicit CodeReader(BitBuffer& in) : in_(in) {}

    // False at the end of the input: fewer bits are left than one code has.
    bool Next(std::uint32_t& code) {
        if (in_.count < size_) FillBitBuffer();
        if (in_.count < size_) return false;
        code = in_.bits & ((1u << size_) - 1);
        in_.bits >>= size_;
        in_.count -= size_;
        return true;
    }
    // Sound data never asks for more than 13 bits.
    bool Widen() {
        if (size_ >= kLastCodeSize) return false;
        ++size_;
        return true;
    }

private:
    BitBuffer& in_;
    int size_ = kFirstCodeSize;
};

std::uint32_t LowestFreeCode(const std::uint16_t* prefix, std::uint32_t from) {
    while (from < kCodeLimit && prefix[from] != kFree) ++from;
    return from;
}

// Frees the codes from 257 to nextFree - 1 that are no other code's prefix;
// gives the new next free code.
std::uint32_t PartialClear(std::uint16_t* prefix, std::uint32_t nextFree) {
    for (std::uint32_t c = kFirstFreeCode; c < nextFree; ++c)
        if (prefix[c] != kFree) prefix[c] |= kMark;
    for (std::uint32_t c = kFirstFreeCode; c < nextFree; ++c) {
        if (prefix[c] == kFree) continue;
        const std::uint32_t p = prefix[c] & ~kMark & 0xFFFFu;
        // Only a code in use is kept: unmarking a free one would bring it back
        // with a prefix beyond the table.
        if (p >= kFirstFreeCode && prefix[p] != kFree) prefix[p] &= ~kMark & 0xFFFFu;
    }
    for (std::uint32_t c = kFirstFreeCode; c < nextFree; ++c)
        if (prefix[c] & kMark) prefix[c] = kFree;
    return LowestFreeCode(prefix, kFirstFreeCode);
}

// Why Unshrink stopped writing.
int OutputStopped() { return WriteFailed() ? kDecodeWriteFailed : kDecodeOutputLimit; }

}  // namespace

int Unshrink() {
    const ShrinkTables t = ShrinkTables::In(WorkArea());
    for (std::uint32_t c = 0; c < 256; ++c) {
        t.prefix[c] = 0;
        t.suffix[c] = static_cast<std::uint8_t>(c);
    }
    for (std::uint32_t c = 256; c <= kCodeLimit; ++c) t.prefix[c] = kFree;
    std::memset(t.suffix + 256, 0, kCodeLimit - 256);

    CodeReader codes(Bits());
    std::uint32_t code;
    if (!codes.Next(code)) return kDecodeOk;
    std::uint32_t oldCode = code;
    std::uint8_t finalByte = static_cast<std::uint8_t>(code);
    if (!PutByte(finalByte)) return OutputStopped();
    std::uint32_t nextFree = kFirstFreeCode;

    for (;;) {
        if (!codes.Next(code)) return kDecodeOk;
        while (code == kControlCode) {
            std::uint32_t control;
            if (!codes.Next(control)) return kDecodeOk;
            if (control == 1) {
                if (!codes.Widen()) return kDecodeBadData;
            } else if (control == 2) {
                nextFree = PartialClear(t.prefix, nextFree);
            }
            if (!codes.Next(code)) return kDecodeOk;
        }

        // Walk the string back to its first byte, filling the stack from the top.
        // A code not yet defined stands for the previous string plus its own first
        // byte. Sound strings are shorter than the stack; a longer chain is a loop
        // of damaged codes.
        const std::uint32_t incoming = code;
        std::size_t sp = kStackSize;
        if (t.prefix[code] == kFree) {
            t.stack[--sp] = finalByte;
            code = oldCode;
        }
        while (code >= kFirstFreeCode) {
            if (sp == 0) return kDecodeBadData;
            if (t.prefix[code] == kFree) {
                t.stack[--sp] = finalByte;
                code = oldCode;
            } else {
                t.stack[--sp] = t.suffix[code];
                code = t.prefix[code];
            }
        }
        if (sp == 0) return kDecodeBadData;
        finalByte = t.suffix[code];
        t.stack[--sp] = finalByte;

        if (!PutBytes(t.stack + sp, kStackSize - sp) || WriteFailed()) return OutputStopped();

        if (nextFree < kCodeLimit) {
            t.prefix[nextFree] = static_cast<std::uint16_t>(oldCode);
            t.suffix[nextFree] = finalByte;
            nextFree = LowestFreeCode(t.prefix, nextFree + 1);
        }
        oldCode = incoming;
    }
}

}  // namespace velunpack
