#include "code_tree.h"

namespace velpack {
namespace {

// The heap is 1-based; its upper end collects the nodes in the order they are
// removed, which is the order lengths are handed out in.
struct Heap {
    std::array<int, kHeapSize + 1> node{};
    // Order key per node: frequency above, subtree depth below, so one compare
    // ranks lower frequency first and, on equal frequency, the shallower subtree.
    std::array<std::uint32_t, kMaxNodes> key{};
    int length = 0;  // nodes in the heap proper, node[1..length]
    int top = kHeapSize;  // node[top..kHeapSize-1] hold the removed nodes
};

Heap heap;

// Frequencies of a block stay far below 2^24, depths below 2^8.
std::uint32_t KeyOf(const CodeTree& t, int n) { return t.freq[n] << 8 | t.depth[n]; }

// Lower frequency first; on equal frequency the shallower subtree first.
bool Smaller(int a, int b) { return heap.key[a] <= heap.key[b]; }

void SiftDown(int k) {
    const int v = heap.node[k];
    int j = k << 1;
    while (j <= heap.length) {
        if (j < heap.length && Smaller(heap.node[j + 1], heap.node[j])) ++j;
        if (Smaller(v, heap.node[j])) break;
        heap.node[k] = heap.node[j];
        k = j;
        j <<= 1;
    }
    heap.node[k] = v;
}

// Lengths from the tree shape, cut at the longest code; when cuts were needed the
// length tallies are repaired so the code stays complete, and the repaired
// lengths are handed to the leaves from the least frequent up.
void AssignLengths(CodeTree& t, BlockLengths& lengths, std::array<int, kMaxCodeBits + 1>& tally) {
    tally.fill(0);
    const int maxLength = t.longestCode;
    int overflow = 0;

    t.length[heap.node[heap.top]] = 0;  // the root
    for (int h = heap.top + 1; h < kHeapSize; ++h) {
        const int n = heap.node[h];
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
            const int m = heap.node[--h];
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
        t.code[n] = static_cast<std::uint16_t>(ReverseBits(next[len]++, len));
    }
}

}  // namespace

void BuildCodeTree(CodeTree& t, BlockLengths& lengths) {
    heap.length = 0;
    heap.top = kHeapSize;
    t.maxCode = -1;

    for (int n = 0; n < t.symbols; ++n) {
        if (t.freq[n] != 0) {
            heap.node[++heap.length] = t.maxCode = n;
            t.depth[n] = 0;
        } else {
            t.length[n] = 0;
        }
    }

    // Every code needs at least two symbols; the added ones are never sent, so
    // their bits are taken off again.
    while (heap.length < 2) {
        const int node = t.maxCode < 2 ? ++t.maxCode : 0;
        heap.node[++heap.length] = node;
        t.freq[node] = 1;
        t.depth[node] = 0;
        lengths.dynamicBits -= 1;
        if (t.fixedLengths) lengths.fixedBits -= t.fixedLengths[node];
    }

    for (int i = 1; i <= heap.length; ++i) heap.key[heap.node[i]] = KeyOf(t, heap.node[i]);
    for (int n = heap.length / 2; n >= 1; --n) SiftDown(n);

    int node = t.symbols;
    do {
        const int a = heap.node[1];
        heap.node[1] = heap.node[heap.length--];
        SiftDown(1);
        const int b = heap.node[1];
        heap.node[--heap.top] = a;
        heap.node[--heap.top] = b;
        t.freq[node] = t.freq[a] + t.freq[b];
        t.depth[node] = static_cast<std::uint8_t>((t.depth[a] >= t.depth[b] ? t.depth[a] : t.depth[b]) + 1);
        t.parent[a] = t.parent[b] = static_cast<std::uint16_t>(node);
        heap.key[node] = KeyOf(t, node);
        heap.node[1] = node++;
        SiftDown(1);
    } while (heap.length >= 2);
    heap.node[--heap.top] = heap.node[1];

    std::array<int, kMaxCodeBits + 1> tally{};
    AssignLengths(t, lengths, tally);
    AssignCodes(t, tally);
}

}  // namespace velpack
