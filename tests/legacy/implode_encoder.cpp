#include "implode_encoder.h"

#include <algorithm>
#include <numeric>
#include <queue>

#include "bit_writer.h"

namespace legacy_test {

namespace {

struct Tree {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;  // most significant bit first, `lengths[s]` bits
};

// Codes from the lengths as the application note assigns them: the lengths are
// sorted ascending (stable), and codes are handed out from the longest down.
Tree MakeTree(std::vector<std::uint8_t> lengths) {
    const std::size_t n = lengths.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    Tree t{std::move(lengths), std::vector<std::uint32_t>(n)};
    std::uint32_t code = 0, increment = 0;
    int last = 0;
    for (std::size_t k = n; k-- > 0;) {
        const std::size_t s = order[k];
        code += increment;
        if (t.lengths[s] != last) {
            last = t.lengths[s];
            increment = 1u << (16 - last);
        }
        t.codes[s] = (code >> (16 - t.lengths[s])) & ((1u << t.lengths[s]) - 1);
    }
    return t;
}

// Runs of equal lengths, at most 16 a byte, behind a byte that counts them.
void PutDescription(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& lengths) {
    std::vector<std::uint8_t> runs;
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t run = 1;
        while (i + run < lengths.size() && run < 16 && lengths[i + run] == lengths[i]) ++run;
        runs.push_back(static_cast<std::uint8_t>(((run - 1) << 4) | (lengths[i] - 1)));
        i += run;
    }
    out.push_back(static_cast<std::uint8_t>(runs.size() - 1));
    out.insert(out.end(), runs.begin(), runs.end());
}

int LowBits(const ImplodeVariant& v) { return v.bigDictionary ? 7 : 6; }

}  // namespace

std::vector<std::uint8_t> CodeLengths(std::vector<std::uint64_t> counts, int maxLength) {
    for (auto& c : counts) ++c;  // every symbol needs a code
    for (;;) {
        struct Node {
            std::uint64_t weight;
            int index;
        };
        auto heavier = [](const Node& a, const Node& b) { return a.weight > b.weight; };
        std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
        std::vector<int> parent(counts.size() * 2, -1);
        for (std::size_t i = 0; i < counts.size(); ++i) queue.push({counts[i], static_cast<int>(i)});
        int next = static_cast<int>(counts.size());
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[a.index] = parent[b.index] = next;
            queue.push({a.weight + b.weight, next++});
        }
        std::vector<std::uint8_t> lengths(counts.size());
        int longest = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            int depth = 0;
            for (int p = parent[i]; p >= 0; p = parent[p]) ++depth;
            lengths[i] = static_cast<std::uint8_t>(std::max(depth, 1));
            longest = std::max(longest, depth);
        }
        if (longest <= maxLength) return lengths;
        for (auto& c : counts) c = c / 2 + 1;  // flatten and try again
    }
}

std::vector<ImplodeToken> FindImplodeTokens(const std::vector<std::uint8_t>& input, const ImplodeVariant& v) {
    const std::size_t dict = v.Dictionary();
    std::vector<std::uint8_t> buf(dict, 0);
    buf.insert(buf.end(), input.begin(), input.end());
    constexpr std::size_t kHashSize = 1 << 15;
    constexpr int kMaxChain = 48;
    std::vector<std::int64_t> head(kHashSize, -1), prev(buf.size(), -1);
    auto hash = [&](std::size_t p) { return ((buf[p] << 10) ^ (buf[p + 1] << 5) ^ buf[p + 2]) & (kHashSize - 1); };
    auto insert = [&](std::size_t p) {
        if (p + 2 >= buf.size()) return;
        const std::size_t h = hash(p);
        prev[p] = head[h];
        head[h] = static_cast<std::int64_t>(p);
    };
    for (std::size_t p = 0; p < dict; ++p) insert(p);

    std::vector<ImplodeToken> tokens;
    std::size_t p = dict;
    while (p < buf.size()) {
        const std::size_t limit = std::min<std::size_t>(v.MaxLength(), buf.size() - p);
        std::size_t bestLength = 0, bestDistance = 0;
        auto consider = [&](std::size_t candidate) {
            std::size_t len = 0;
            while (len < limit && buf[candidate + len] == buf[p + len]) ++len;
            if (len > bestLength) {
                bestLength = len;
                bestDistance = p - candidate;
            }
        };
        if (p + 2 < buf.size()) {
            int chain = 0;
            for (std::int64_t c = head[hash(p)]; c >= 0 && chain < kMaxChain; c = prev[c], ++chain) {
                if (p - static_cast<std::size_t>(c) > dict) break;
                consider(static_cast<std::size_t>(c));
            }
        }
        // Two-byte matches are worth a look only where the minimum is two.
        if (bestLength < 3 && v.MinLength() == 2)
            for (std::size_t d = 1; d <= 4; ++d) consider(p - d);
        if (bestLength >= v.MinLength()) {
            tokens.push_back({static_cast<std::uint32_t>(bestDistance), static_cast<std::uint32_t>(bestLength)});
            for (std::size_t i = 0; i < bestLength; ++i) insert(p + i);
            p += bestLength;
        } else {
            tokens.push_back({0, buf[p]});
            insert(p);
            ++p;
        }
    }
    return tokens;
}

std::vector<std::uint8_t> ImplodeTokens(const std::vector<ImplodeToken>& tokens, const ImplodeVariant& v) {
    const int lowBits = LowBits(v);
    std::vector<std::uint64_t> literalCounts(256), lengthCounts(64), distanceCounts(64);
    for (const ImplodeToken& t : tokens) {
        if (t.distance == 0) {
            ++literalCounts[t.length];
        } else {
            ++distanceCounts[(t.distance - 1) >> lowBits];
            ++lengthCounts[std::min<std::uint32_t>(t.length - v.MinLength(), 63)];
        }
    }
    const Tree literals = MakeTree(CodeLengths(literalCounts, 16));
    const Tree lengths = MakeTree(CodeLengths(lengthCounts, 16));
    const Tree distances = MakeTree(CodeLengths(distanceCounts, 16));

    std::vector<std::uint8_t> out;
    if (v.literalTree) PutDescription(out, literals.lengths);
    PutDescription(out, lengths.lengths);
    PutDescription(out, distances.lengths);

    BitWriter bits;
    for (const ImplodeToken& t : tokens) {
        if (t.distance == 0) {
            bits.Put(1, 1);
            if (v.literalTree)
                bits.PutMsbFirst(literals.codes[t.length], literals.lengths[t.length]);
            else
                bits.Put(t.length, 8);
            continue;
        }
        bits.Put(0, 1);
        const std::uint32_t d = t.distance - 1;
        bits.Put(d & ((1u << lowBits) - 1), lowBits);
        const std::uint32_t ds = d >> lowBits;
        bits.PutMsbFirst(distances.codes[ds], distances.lengths[ds]);
        const std::uint32_t extra = t.length - v.MinLength();
        const std::uint32_t ls = std::min<std::uint32_t>(extra, 63);
        bits.PutMsbFirst(lengths.codes[ls], lengths.lengths[ls]);
        if (ls == 63) bits.Put(extra - 63, 8);
    }
    out.insert(out.end(), bits.Bytes().begin(), bits.Bytes().end());
    return out;
}

}  // namespace legacy_test
