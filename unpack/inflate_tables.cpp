#include "inflate_tables.h"

#include <algorithm>
#include <cstring>

namespace velunpack {
namespace {

constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxSymbols = 320;  // literal/length codes 288, distances 32, code lengths 19

// The bits of each byte in reverse order.
constexpr struct ByteReversal {
    std::uint8_t table[256] = {};
    constexpr ByteReversal() {
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned b = 0; b < 8; ++b)
                if (i & (1u << b)) table[i] |= static_cast<std::uint8_t>(0x80u >> b);
    }
} kByteReversal;

// A code of up to 15 bits, most significant first, as the input delivers it.
unsigned ReverseBits(unsigned code, unsigned length) {
    const unsigned reversed16 = (unsigned{kByteReversal.table[code & 0xFF]} << 8) | kByteReversal.table[code >> 8];
    return reversed16 >> (16 - length);
}

constexpr InflateEntry Pack(unsigned totalBits, unsigned codeBits, unsigned value, InflateEntry flags) {
    return totalBits | (codeBits << 8) | flags | (value << 16);
}

// The slot of `symbol` whose code takes `codeBits` at this level.
InflateEntry EntryFor(unsigned symbol, unsigned codeBits, const SymbolMeaning& m) {
    if (symbol < m.directCount) {
        if (symbol < 256) return Pack(codeBits, codeBits, symbol, kEntryLiteral);
        return Pack(codeBits, codeBits, 0, kEntryEndOfBlock | kEntryExceptional);
    }
    if (!m.extras) return Pack(codeBits, codeBits, symbol, 0);  // the code-length alphabet
    const std::uint8_t extra = m.extras[symbol - m.directCount];
    if (extra == kNoSuchSymbol) return Pack(codeBits, codeBits, 0, kEntryInvalid | kEntryExceptional);
    return Pack(codeBits + extra, codeBits, m.bases[symbol - m.directCount], 0);
}

}  // namespace

int BuildInflateTable(const std::uint8_t* lengths, unsigned n, const SymbolMeaning& meaning, unsigned rootBits,
                      InflateEntry* storage, InflateTable* table) {
    // One pass counts the lengths and files each symbol under its length, in
    // value order: the order of the canonical codes.
    // Unused symbols (length 0) are most of a small block's: eight at a time go by
    // in one test.
    unsigned count[kMaxCodeLength + 1] = {};
    std::uint16_t byLength[kMaxCodeLength + 1][kMaxSymbols];
    if (n > kMaxSymbols) return kInflateTableBad;
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, lengths + i, 8);
        if (eight == 0) continue;
        if (eight & 0xF0F0F0F0F0F0F0F0ull) return kInflateTableBad;  // a length above 15
        for (unsigned k = 0; k < 8; ++k)
            if (const unsigned len = lengths[i + k]) byLength[len][count[len]++] = static_cast<std::uint16_t>(i + k);
    }
    for (; i < n; ++i) {
        const unsigned len = lengths[i];
        if (len > kMaxCodeLength) return kInflateTableBad;
        if (len) byLength[len][count[len]++] = static_cast<std::uint16_t>(i);
    }
    unsigned coded = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) coded += count[len];
    if (coded == 0) return kInflateTableBad;
    int room = 1;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        room = (room << 1) - static_cast<int>(count[len]);
        if (room < 0) return kInflateTableBad;  // over-subscribed
    }
    unsigned minLen = 1, maxLen = kMaxCodeLength;
    while (count[minLen] == 0) ++minLen;
    while (count[maxLen] == 0) --maxLen;
    // Never wider than asked, so the storage bound holds whatever lengths arrive.
    const unsigned root = std::min(rootBits, maxLen);
    const unsigned subBits = maxLen - root;  // every second-level table is this wide

    // The first level grows with the code length: the codes of each length are
    // written once, at their bit-reversed value in a table as wide as they are,
    // and each widening copies the table into its new upper half, which repeats
    // every shorter code in all the slots its bits select.
    const std::size_t rootSize = std::size_t{1} << root;
    std::size_t filled = std::size_t{1} << std::min(minLen, root);
    std::fill(storage, storage + filled, Pack(root, root, 0, kEntryInvalid | kEntryExceptional));
    unsigned code = 0;
    unsigned len = minLen;
    for (; len <= root; ++len, code <<= 1) {
        for (; filled < (std::size_t{1} << len); filled *= 2) std::copy(storage, storage + filled, storage + filled);
        for (unsigned k = 0; k < count[len]; ++k, ++code)
            storage[ReverseBits(code, len)] = EntryFor(byLength[len][k], len, meaning);
    }
    for (; filled < rootSize; filled *= 2) std::copy(storage, storage + filled, storage + filled);

    // Longer codes go to second-level tables behind link slots. Canonical codes
    // ascend, so the codes sharing a first-level prefix come together.
    std::size_t used = rootSize;
    unsigned prefix = ~0u;
    std::size_t subBase = 0;
    for (; len <= maxLen; ++len, code <<= 1) {
        for (unsigned k = 0; k < count[len]; ++k, ++code) {
            const unsigned symbol = byLength[len][k];
            const unsigned reversed = ReverseBits(code, len);
            const unsigned low = reversed & (rootSize - 1);
            if (low != prefix) {
                prefix = low;
                subBase = used;
                used += std::size_t{1} << subBits;
                storage[low] = Pack(root, subBits, static_cast<unsigned>(subBase), kEntryLink | kEntryExceptional);
                std::fill(storage + subBase, storage + used,
                          Pack(subBits, subBits, 0, kEntryInvalid | kEntryExceptional));
            }
            const InflateEntry e = EntryFor(symbol, len - root, meaning);
            for (std::size_t slot = reversed >> root; slot < (std::size_t{1} << subBits);
                 slot += std::size_t{1} << (len - root))
                storage[subBase + slot] = e;
        }
    }
    table->entries = storage;
    table->rootBits = root;
    return room > 0 && n != 1 ? kInflateTableIncomplete : kInflateTableOk;
}

}  // namespace velunpack
