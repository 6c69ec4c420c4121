#include "shrink_encoder.h"

#include <unordered_map>

#include "bit_writer.h"

namespace legacy_test {

namespace {

constexpr std::uint32_t kCodes = 8192;
constexpr std::uint32_t kFirstFree = 257;
constexpr std::int32_t kUnused = -1;

class Dictionary {
public:
    Dictionary() : prefix_(kCodes, kUnused), suffix_(kCodes, 0) {}

    bool Find(std::uint32_t code, std::uint8_t byte, std::uint32_t& found) const {
        const auto it = index_.find(Key(code, byte));
        if (it == index_.end()) return false;
        found = it->second;
        return true;
    }
    bool Full() const { return nextFree_ >= kCodes; }
    std::uint32_t NextFree() const { return nextFree_; }

    void Add(std::uint32_t code, std::uint8_t byte) {
        prefix_[nextFree_] = static_cast<std::int32_t>(code);
        suffix_[nextFree_] = byte;
        index_[Key(code, byte)] = nextFree_;
        if (everUsed_.size() <= nextFree_) everUsed_.resize(nextFree_ + 1, false);
        if (everUsed_[nextFree_]) ++reused_;
        everUsed_[nextFree_] = true;
        while (nextFree_ < kCodes && prefix_[nextFree_] != kUnused) ++nextFree_;
    }

    // Frees every string that no other string extends.
    void PartialClear() {
        std::vector<bool> isPrefix(kCodes, false);
        for (std::uint32_t c = kFirstFree; c < kCodes; ++c)
            if (prefix_[c] != kUnused) isPrefix[prefix_[c]] = true;
        index_.clear();
        for (std::uint32_t c = kFirstFree; c < kCodes; ++c) {
            if (prefix_[c] == kUnused) continue;
            if (!isPrefix[c])
                prefix_[c] = kUnused;
            else
                index_[Key(static_cast<std::uint32_t>(prefix_[c]), suffix_[c])] = c;
        }
        nextFree_ = kFirstFree;
        while (nextFree_ < kCodes && prefix_[nextFree_] != kUnused) ++nextFree_;
    }
    int Reused() const { return reused_; }

private:
    static std::uint32_t Key(std::uint32_t code, std::uint8_t byte) { return code << 8 | byte; }

    std::vector<std::int32_t> prefix_;
    std::vector<std::uint8_t> suffix_;
    std::vector<bool> everUsed_;
    std::unordered_map<std::uint32_t, std::uint32_t> index_;
    std::uint32_t nextFree_ = kFirstFree;
    int reused_ = 0;
};

}  // namespace

std::vector<std::uint8_t> Shrink(const std::vector<std::uint8_t>& input, ShrinkStats* stats) {
    ShrinkStats local;
    ShrinkStats& s = stats ? *stats : local;
    BitWriter bits;
    if (input.empty()) return {};
    Dictionary dict;
    int codeSize = 9;
    std::uint32_t lastAdded = 0;  // the decoder learns this code only when the next one arrives
    auto emit = [&](std::uint32_t code) {
        while (code >= (1u << codeSize)) {
            bits.Put(256, codeSize);
            bits.Put(1, codeSize);
            ++codeSize;
            ++s.codeSizeIncreases;
        }
        if (code >= kFirstFree && code == lastAdded) ++s.undefinedCodeUses;
        bits.Put(code, codeSize);
    };

    std::uint32_t w = input[0];
    for (std::size_t i = 1; i < input.size(); ++i) {
        const std::uint8_t c = input[i];
        std::uint32_t extended;
        if (dict.Find(w, c, extended)) {
            w = extended;
            continue;
        }
        emit(w);
        lastAdded = 0;
        // Clearing right after a single-byte code keeps the pending string's
        // prefix alive: the decoder adds it only behind the clear.
        if (dict.Full() && w < 256) {
            bits.Put(256, codeSize);
            bits.Put(2, codeSize);
            dict.PartialClear();
            ++s.partialClears;
        }
        if (!dict.Full()) {
            lastAdded = dict.NextFree();
            dict.Add(w, c);
        }
        w = c;
    }
    emit(w);
    s.reusedCodes = dict.Reused();
    return bits.Bytes();
}

}  // namespace legacy_test
