#include "reduce_encoder.h"

#include <algorithm>
#include <numeric>

#include "bit_writer.h"

namespace legacy_test {

namespace {

constexpr std::uint8_t kEscape = 144;

int IndexBits(std::size_t n) {
    int bits = 1;
    while ((std::size_t{1} << bits) < n) ++bits;
    return bits;
}

}  // namespace

std::vector<std::uint8_t> ReduceIntermediate(const std::vector<std::uint8_t>& input, int factor) {
    const std::uint32_t lengthMask = 0xFFu >> factor;
    const int distanceShift = 8 - factor;
    const std::size_t maxDistance = std::size_t{256} << factor;
    const std::size_t maxLength = lengthMask + 255 + 3;

    std::vector<std::uint8_t> buf(maxDistance, 0);
    buf.insert(buf.end(), input.begin(), input.end());
    constexpr std::size_t kHashSize = 1 << 14;
    constexpr int kMaxChain = 32;
    std::vector<std::int64_t> head(kHashSize, -1), prev(buf.size(), -1);
    auto hash = [&](std::size_t p) { return ((buf[p] << 9) ^ (buf[p + 1] << 4) ^ buf[p + 2]) & (kHashSize - 1); };
    auto insert = [&](std::size_t p) {
        if (p + 2 >= buf.size()) return;
        prev[p] = head[hash(p)];
        head[hash(p)] = static_cast<std::int64_t>(p);
    };
    for (std::size_t p = 0; p < maxDistance; ++p) insert(p);

    std::vector<std::uint8_t> out;
    std::size_t p = maxDistance;
    while (p < buf.size()) {
        const std::size_t limit = std::min(maxLength, buf.size() - p);
        std::size_t bestLength = 0, bestDistance = 0;
        if (p + 2 < buf.size()) {
            int chain = 0;
            for (std::int64_t c = head[hash(p)]; c >= 0 && chain < kMaxChain; c = prev[c], ++chain) {
                const std::size_t distance = p - static_cast<std::size_t>(c);
                if (distance > maxDistance) break;
                std::size_t len = 0;
                while (len < limit && buf[c + len] == buf[p + len]) ++len;
                // Length 3 within 256 bytes would code as V = 0, which means a plain 144.
                if (len == 3 && distance <= 256) continue;
                if (len > bestLength) {
                    bestLength = len;
                    bestDistance = distance;
                }
            }
        }
        if (bestLength >= 3) {
            const std::uint32_t field = static_cast<std::uint32_t>(bestLength - 3);
            const std::uint32_t high = static_cast<std::uint32_t>((bestDistance - 1) >> 8);
            out.push_back(kEscape);
            out.push_back(static_cast<std::uint8_t>(std::min(field, lengthMask) | (high << distanceShift)));
            if (field >= lengthMask) out.push_back(static_cast<std::uint8_t>(field - lengthMask));
            out.push_back(static_cast<std::uint8_t>((bestDistance - 1) & 0xFF));
            for (std::size_t i = 0; i < bestLength; ++i) insert(p + i);
            p += bestLength;
        } else {
            out.push_back(buf[p]);
            if (buf[p] == kEscape) out.push_back(0);
            insert(p);
            ++p;
        }
    }
    return out;
}

FollowerSets ChooseFollowers(const std::vector<std::uint8_t>& intermediate, int maxFollowers) {
    std::vector<std::array<std::uint32_t, 256>> counts(256);
    for (auto& c : counts) c.fill(0);
    std::uint8_t last = 0;
    for (std::uint8_t x : intermediate) {
        ++counts[last][x];
        last = x;
    }
    FollowerSets sets;
    for (int value = 0; value < 256; ++value) {
        std::vector<std::uint8_t> order(256);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint8_t a, std::uint8_t b) { return counts[value][a] > counts[value][b]; });
        for (int i = 0; i < std::min(maxFollowers, 63) && counts[value][order[i]] > 0; ++i)
            sets[value].push_back(order[i]);
    }
    return sets;
}

std::vector<std::uint8_t> PackReduced(const std::vector<std::uint8_t>& intermediate, const FollowerSets& sets) {
    BitWriter bits;
    for (int value = 255; value >= 0; --value) {
        bits.Put(static_cast<std::uint32_t>(sets[value].size()), 6);
        for (std::uint8_t b : sets[value]) bits.Put(b, 8);
    }
    std::uint8_t last = 0;
    for (std::uint8_t x : intermediate) {
        const auto& set = sets[last];
        if (set.empty()) {
            bits.Put(x, 8);
        } else {
            const auto it = std::find(set.begin(), set.end(), x);
            if (it == set.end()) {
                bits.Put(1, 1);
                bits.Put(x, 8);
            } else {
                bits.Put(0, 1);
                bits.Put(static_cast<std::uint32_t>(it - set.begin()), IndexBits(set.size()));
            }
        }
        last = x;
    }
    return bits.Bytes();
}

}  // namespace legacy_test
