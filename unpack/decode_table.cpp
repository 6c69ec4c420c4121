#include "decode_table.h"

#include <algorithm>
#include <new>
#include <vector>

namespace velunpack {
namespace {

unsigned ReverseBits(unsigned code, unsigned length) {
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

struct CodeSet {
    const std::uint8_t* lengths;
    unsigned n, directCount;
    const std::uint16_t* bases;
    const std::uint8_t* extras;
    unsigned count[kMaxCodeBits + 1];
    std::vector<std::uint16_t> sorted;  // symbols by length, then by value
    unsigned minLen, maxLen;

    DecodeEntry EntryFor(unsigned symbol, unsigned bits) const {
        DecodeEntry e{};
        e.bits = static_cast<std::uint8_t>(bits);
        if (symbol < directCount) {
            e.op = symbol < 256 ? kOpLiteral : kOpEndOfBlock;
            e.value = static_cast<std::uint16_t>(symbol);
        } else {
            e.op = extras[symbol - directCount];
            e.value = bases[symbol - directCount];
        }
        return e;
    }
};

// Walks the canonical codes in order and lays the tables out; with `entries` null it
// only measures. Second-level tables are as wide as the codes sharing their prefix
// need, so two levels cover every code.
std::size_t LayOut(const CodeSet& set, unsigned root, DecodeEntry* entries) {
    const std::size_t rootSize = std::size_t{1} << root;
    const DecodeEntry invalid{kOpInvalid, static_cast<std::uint8_t>(root), 0};
    if (entries) std::fill(entries, entries + rootSize, invalid);

    unsigned left[kMaxCodeBits + 1];
    std::copy(std::begin(set.count), std::end(set.count), left);
    std::size_t total = rootSize;
    unsigned prefix = ~0u, subBits = 0;
    std::size_t subBase = 0;
    unsigned code = 0;  // canonical code, most significant bit first
    std::size_t next = 0;
    for (unsigned len = set.minLen; len <= set.maxLen; ++len, code <<= 1) {
        for (unsigned k = 0; k < set.count[len]; ++k, ++code, --left[len]) {
            const unsigned symbol = set.sorted[next++];
            const unsigned reversed = ReverseBits(code, len);
            if (len <= root) {
                if (entries) {
                    const DecodeEntry e = set.EntryFor(symbol, len);
                    for (std::size_t slot = reversed; slot < rootSize; slot += std::size_t{1} << len)
                        entries[slot] = e;
                }
                continue;
            }
            const unsigned low = reversed & (rootSize - 1);
            if (low != prefix) {
                // Grow the table while the codes of up to that many more bits leave room.
                unsigned w = len - root;
                int room = 1 << w;
                while (w + root < set.maxLen) {
                    room -= static_cast<int>(left[w + root]);
                    if (room <= 0) break;
                    ++w;
                    room <<= 1;
                }
                prefix = low;
                subBits = w;
                subBase = total;
                total += std::size_t{1} << w;
                if (entries) {
                    entries[low] = DecodeEntry{static_cast<std::uint8_t>(kOpLiteral + w),
                                               static_cast<std::uint8_t>(root),
                                               static_cast<std::uint16_t>(subBase - rootSize)};
                    const DecodeEntry subInvalid{kOpInvalid, static_cast<std::uint8_t>(w), 0};
                    std::fill(entries + subBase, entries + total, subInvalid);
                }
            }
            if (entries) {
                const DecodeEntry e = set.EntryFor(symbol, len - root);
                for (std::size_t slot = reversed >> root; slot < (std::size_t{1} << subBits);
                     slot += std::size_t{1} << (len - root))
                    entries[subBase + slot] = e;
            }
        }
    }
    return total;
}

}  // namespace

int BuildDecodeTable(const std::uint8_t* lengths, unsigned n, unsigned directCount,
                     const std::uint16_t* bases, const std::uint8_t* extras, unsigned* width,
                     DecodeTable** table) {
    *table = nullptr;
    CodeSet set{lengths, n, directCount, bases, extras, {}, {}, 0, 0};
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] > kMaxCodeBits) return kTableBadLengths;
        ++set.count[lengths[i]];
    }
    if (set.count[0] == n) return kTableBadLengths;

    set.minLen = 1;
    while (set.count[set.minLen] == 0) ++set.minLen;
    set.maxLen = kMaxCodeBits;
    while (set.count[set.maxLen] == 0) --set.maxLen;
    const unsigned root = std::clamp(*width, set.minLen, set.maxLen);
    *width = root;

    int room = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
        room = (room << 1) - static_cast<int>(set.count[len]);
        if (room < 0) return kTableBadLengths;  // over-subscribed
    }
    const bool incomplete = room > 0;

    try {
        set.sorted.resize(n - set.count[0]);
    } catch (const std::bad_alloc&) {
        return kTableNoMemory;
    }
    unsigned offset[kMaxCodeBits + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + set.count[len];
    for (unsigned i = 0; i < n; ++i)
        if (lengths[i]) set.sorted[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);

    const std::size_t size = LayOut(set, root, nullptr);
    if (size - (std::size_t{1} << root) > 0x10000) return kTableBadLengths;  // cannot be linked
    auto* built = new (std::nothrow) DecodeTable;
    if (!built) return kTableNoMemory;
    built->entries = new (std::nothrow) DecodeEntry[size];
    if (!built->entries) {
        delete built;
        return kTableNoMemory;
    }
    built->rootBits = root;
    built->size = size;
    LayOut(set, root, built->entries);
    *table = built;
    return incomplete && n != 1 ? kTableIncomplete : kTableOk;
}

void FreeDecodeTable(DecodeTable* table) {
    if (!table) return;
    delete[] table->entries;
    delete table;
}

}  // namespace velunpack
