// Decode tables for the Shannon-Fano trees of imploded members.
//
// The trees are described only by their code lengths. Their codes are the
// canonical codes of deflate with every bit inverted, so the builder assigns the
// canonical codes (mirrored, since bits arrive least significant first) and the
// lookup indexes the table with the complement of the next input bits.
//
// Layout: a first-level table of 2^width entries; a code longer than the width
// continues in one sub-table per first-level slot, as wide as the longest code
// of that slot needs. Everything lives in one vector, so nothing can leak and a
// failed build leaves an empty table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

namespace velunpack {

// Results of ShannonFanoTable::Build; explode passes them on as its status.
enum ShannonFanoBuildStatus : int {
    kTableComplete = 0,
    kTableIncomplete = 1,      // the codes leave part of the code space unreached
    kTableOverSubscribed = 2,  // no lengths at all, or more codes than the space holds
    kTableNoMemory = 3,
};

class ShannonFanoTable {
public:
    static constexpr int kMaxCodeLength = 16;

    struct Entry {
        std::uint32_t value = 0;  // symbol, or the sub-table's offset
        std::uint8_t bits = 0;    // bits this entry consumes at its level, or the sub-table's width
        std::uint8_t kind = kInvalid;
    };
    enum : std::uint8_t { kSymbol, kSubTable, kInvalid };

    // lengths[i] is the code length of symbol i (0 = symbol unused, at most 16).
    // `width` is the wanted first-level width; it is clamped to the shortest and
    // longest code length. On status 1 the table is built and usable.
    int Build(const std::uint8_t* lengths, int n, int width) {
        entries_.clear();
        width_ = 0;
        std::array<int, kMaxCodeLength + 1> count{};
        for (int i = 0; i < n; ++i) {
            if (lengths[i] > kMaxCodeLength) return kTableOverSubscribed;
            ++count[lengths[i]];
        }
        int shortest = 0, longest = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            if (count[len] == 0) continue;
            if (shortest == 0) shortest = len;
            longest = len;
        }
        if (longest == 0) return kTableOverSubscribed;

        // Kraft sum: how much of the code space the lengths leave over.
        long left = 1;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            left = 2 * left - count[len];
            if (left < 0) return kTableOverSubscribed;
        }
        const bool incomplete = left > 0;

        width_ = std::clamp(width, shortest, longest);

        // Canonical first code of each length (count[0] does not take part).
        std::array<std::uint32_t, kMaxCodeLength + 1> next{};
        count[0] = 0;
        std::uint32_t code = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }

        std::vector<std::uint32_t> mirrored(n, 0);
        for (int i = 0; i < n; ++i) {
            const int len = lengths[i];
            if (len == 0) continue;
            mirrored[i] = Mirror(next[len]++, len);
        }

        try {
            const std::uint32_t firstSize = 1u << width_;
            entries_.assign(firstSize, Entry{});

            // Width of each first-level slot's sub-table: enough for its longest code.
            std::vector<std::uint8_t> subWidth(firstSize, 0);
            for (int i = 0; i < n; ++i) {
                const int len = lengths[i];
                if (len <= width_) continue;
                auto& w = subWidth[mirrored[i] & (firstSize - 1)];
                w = std::max<std::uint8_t>(w, static_cast<std::uint8_t>(len - width_));
            }
            for (std::uint32_t slot = 0; slot < firstSize; ++slot) {
                if (subWidth[slot] == 0) continue;
                entries_[slot] = Entry{static_cast<std::uint32_t>(entries_.size()), subWidth[slot], kSubTable};
                entries_.resize(entries_.size() + (std::size_t{1} << subWidth[slot]));
            }

            for (int i = 0; i < n; ++i) {
                const int len = lengths[i];
                if (len == 0) continue;
                const std::uint32_t rev = mirrored[i];
                if (len <= width_) {
                    for (std::uint32_t idx = rev; idx < firstSize; idx += 1u << len)
                        entries_[idx] = Entry{static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(len), kSymbol};
                } else {
                    const Entry& link = entries_[rev & (firstSize - 1)];
                    const int rest = len - width_;
                    const std::uint32_t subSize = 1u << link.bits;
                    const std::size_t base = link.value;
                    for (std::uint32_t idx = rev >> width_; idx < subSize; idx += 1u << rest)
                        entries_[base + idx] = Entry{static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(rest), kSymbol};
                }
            }
        } catch (const std::bad_alloc&) {
            entries_.clear();
            width_ = 0;
            return kTableNoMemory;
        }
        return incomplete ? kTableIncomplete : kTableComplete;
    }

    int Width() const { return width_; }
    const Entry& First(std::uint32_t index) const { return entries_[index & ((1u << width_) - 1)]; }
    const Entry& Sub(const Entry& link, std::uint32_t index) const {
        return entries_[link.value + (index & ((1u << link.bits) - 1))];
    }

private:
    static std::uint32_t Mirror(std::uint32_t code, int len) {
        std::uint32_t out = 0;
        for (int i = 0; i < len; ++i) {
            out = (out << 1) | (code & 1);
            code >>= 1;
        }
        return out;
    }

    std::vector<Entry> entries_;
    int width_ = 0;
};

}  // namespace velunpack
