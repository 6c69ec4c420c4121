#include "code_tree.h"

#include <algorithm>

namespace velpack {
namespace {

// The heap is 1-based. Each entry carries its node's order key above the node
// number: key = frequency << 8 | subtree depth, so one compare ranks the lower
// frequency first and, on equal frequency, the shallower subtree. Nodes leave
// the heap into `removed`, filled from its top end down; that order is the order
// lengths are handed out in.
struct Heap {
    // Left uninitialised: every entry is written before it is read. The entry
    // behind the last is a sentinel above every key, so a node's second child
    // always exists for the compare.
    std::array<std::uint64_t, kLiteralLengthSymbols + 2> entry;
    std::array<int, kHeapSize> removed;
    int length = 0;       // entries in the heap proper, entry[1..length]
    int top = kHeapSize;  // removed[top..kHeapSize-1] hold the removed nodes
};

constexpr unsigned kNodeBits = 16;
constexpr std::uint64_t kNodeMask = (1u << kNodeBits) - 1;
constexpr std::uint64_t kSentinel = ~std::uint64_t{0};

std::uint64_t EntryOf(std::uint32_t key, int node) { return static_cast<std::uint64_t>(key) << kNodeBits | static_cast<std::uint64_t>(node); }
int NodeOf(std::uint64_t entry) { return static_cast<int>(entry & kNodeMask); }
std::uint32_t KeyOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> kNodeBits); }

// a's key is not above b's (whatever their node numbers).
bool NotAbove(std::uint64_t a, std::uint64_t b) { return a <= (b | kNodeMask); }

void SiftDown(Heap& heap, int k) {
    std::uint64_t* const e = heap.entry.data();
    const int length = heap.length;
    const std::uint64_t v = e[k];
    int j = k << 1;
    while (j <= length) {
        j += NotAbove(e[j + 1], e[j]) ? 1 : 0;
        if (NotAbove(v, e[j])) break;
        e[k] = e[j];
        k = j;
        j <<= 1;
    }
    e[k] = v;
}

// Lengths from the tree shape, cut at the longest code; when cuts were needed the
// length tallies are repaired so the code stays complete, and the repaired
// lengths are handed to the leaves from the least frequent up.
void AssignLengths(const Heap& heap, CodeTree& t, BlockLengths& lengths, std::array<int, kMaxCodeBits + 1>& tally) {
    tally.fill(0);
    const int maxLength = t.longestCode;
    int overflow = 0;

    t.length[heap.removed[heap.top]] = 0;  // the root
    for (int h = heap.top + 1; h < kHeapSize; ++h) {
        const int n = heap.removed[h];
        int bits = t.length[t.parent[n]] + 1;
        if (bits > maxLength) {
            bits = maxLength;
            ++overflow;
        }
        t.length[n] = static_cast<std::uint8_t>(bits);
        if (n > t.maxCode) continue;  // interior node
        ++tally[bits];
        const int extra = t.ExtraBitsOf(n);
        const std::int64_t f = t.freq[n];
        lengths.dynamicBits += f * (bits + extra);
        if (t.fixedLengths) lengths.fixedBits += f * (t.fixedLengths[n] + extra);
    }
    if (overflow == 0) return;

    do {
        int bits = maxLength - 1;
        while (tally[bits] == 0) --bits;
        --tally[bits];        // one leaf moves down from this level
        tally[bits + 1] += 2; // as two leaves on the next (the moved one and a sibling from the longest)
        --tally[maxLength];
        overflow -= 2;
    } while (overflow > 0);

    int h = kHeapSize;
    for (int bits = maxLength; bits != 0; --bits) {
        int n = tally[bits];
        while (n != 0) {
            const int m = heap.removed[--h];
            if (m > t.maxCode) continue;
            if (t.length[m] != bits) {
                lengths.dynamicBits += (static_cast<std::int64_t>(bits) - t.length[m]) * t.freq[m];
                t.length[m] = static_cast<std::uint8_t>(bits);
            }
            --n;
        }
    }
}

// Canonical codes: consecutive values within a length, in symbol order.
void AssignCodes(CodeTree& t, const std::array<int, kMaxCodeBits + 1>& tally) {
    std::array<unsigned, kMaxCodeBits + 1> next{};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + static_cast<unsigned>(tally[bits - 1])) << 1;
        next[bits] = code;
    }
    for (int n = 0; n <= t.maxCode; ++n) {
        const int len = t.length[n];
        if (len == 0) continue;
        t.code[n] = static_cast<std::uint16_t>(ReverseCode(next[len]++, len));
    }
}

}  // namespace

void BuildCodeTree(CodeTree& t, BlockLengths& lengths) {
    Heap heap;
    t.maxCode = -1;

    for (int n = 0; n < t.symbols; ++n) {
        if (t.freq[n] != 0) {
            heap.entry[++heap.length] = EntryOf(t.freq[n] << 8, n);
            t.maxCode = n;
        } else {
            t.length[n] = 0;
        }
    }

    // Every code needs at least two symbols; the added ones are never sent, so
    // their bits are taken off again.
    while (heap.length < 2) {
        const int node = t.maxCode < 2 ? ++t.maxCode : 0;
        t.freq[node] = 1;
        heap.entry[++heap.length] = EntryOf(1u << 8, node);
        lengths.dynamicBits -= 1;
        if (t.fixedLengths) lengths.fixedBits -= t.fixedLengths[node];
    }

    heap.entry[heap.length + 1] = kSentinel;
    for (int n = heap.length / 2; n >= 1; --n) SiftDown(heap, n);

    int node = t.symbols;
    do {
        const std::uint64_t a = heap.entry[1];
        heap.entry[1] = heap.entry[heap.length];
        heap.entry[heap.length--] = kSentinel;
        SiftDown(heap, 1);
        const std::uint64_t b = heap.entry[1];
        heap.removed[--heap.top] = NodeOf(a);
        heap.removed[--heap.top] = NodeOf(b);
        // Frequencies of a block stay far below 2^24; the depth is kept in a byte.
        const std::uint32_t keyA = KeyOf(a), keyB = KeyOf(b);
        const std::uint32_t freq = (keyA >> 8) + (keyB >> 8);
        const std::uint32_t depth = (std::max(keyA & 0xFF, keyB & 0xFF) + 1) & 0xFF;
        t.parent[NodeOf(a)] = t.parent[NodeOf(b)] = static_cast<std::uint16_t>(node);
        heap.entry[1] = EntryOf(freq << 8 | depth, node++);
        SiftDown(heap, 1);
    } while (heap.length >= 2);
    heap.removed[--heap.top] = NodeOf(heap.entry[1]);

    std::array<int, kMaxCodeBits + 1> tally{};
    AssignLengths(heap, t, lengths, tally);
    AssignCodes(t, tally);
}

}  // namespace velpack
