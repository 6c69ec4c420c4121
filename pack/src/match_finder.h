// The deflate match finder: hash chains over a 64 KiB window of two halves,
// lazy evaluation, and the window slide. Hands every literal and match to the
// block coder and closes blocks when it asks.
#pragma once

#include <cstdint>

#include "block_coder.h"
#include "memory_blocks.h"
#include "transfer.h"

namespace velpack {

inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kMaxMatch = 258;
inline constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
inline constexpr unsigned kFarthestDistance = kWindowHalf - kMinLookahead;  // 32,506
inline constexpr unsigned kFarThreeLimit = 4096;
inline constexpr unsigned kHashMask = kHashCount - 1;
inline constexpr unsigned kHashShift = 5;

struct LevelSettings {
    unsigned goodLength;  // a previous match this long quarters the chain budget
    unsigned lazyLimit;   // a previous match this long is taken without searching
    unsigned chainLimit;  // chain entries examined per search
};

// Levels above 9 search as level 9 does.
LevelSettings SettingsForLevel(unsigned level);

class MatchFinder {
public:
    // Clears the hash heads, takes the level's settings and fills the window.
    void Prepare(const Blocks& blocks, Transfer* input, BlockCoder* coder, unsigned level);
    // Compresses the whole input; gives the size of the finished stream.
    std::uint64_t Run();

private:
    // Inserts the string at `position` into its hash chain; gives the chain's
    // previous head (0: none). Takes the tables as arguments so that the match
    // loop can keep them in registers.
    static unsigned InsertString(const std::uint8_t* window, std::uint16_t* heads, std::uint16_t* links,
                                 unsigned position, unsigned& hash) {
        hash = ((hash << kHashShift) ^ window[position + 2]) & kHashMask;
        const unsigned candidate = heads[hash];
        links[position & (kWindowHalf - 1)] = static_cast<std::uint16_t>(candidate);
        heads[hash] = static_cast<std::uint16_t>(position);
        return candidate;
    }
    // Longest match for the string at `position` along the chain from `candidate`,
    // at least prevLength; sets matchStart when it finds a longer one.
    [[gnu::always_inline]] static inline unsigned MatchSearch(const std::uint8_t* window, const std::uint16_t* links,
                                                              const LevelSettings& settings, unsigned candidate,
                                                              unsigned position, unsigned prevLength,
                                                              std::int32_t& matchStart);
    void RefillWindow();
    void Slide();
    void MirrorWindowStart();

    std::uint8_t* window_ = nullptr;
    std::uint16_t* links_ = nullptr;
    std::uint16_t* heads_ = nullptr;
    Transfer* input_ = nullptr;
    BlockCoder* coder_ = nullptr;
    LevelSettings settings_{};

    unsigned position_ = 0;         // current position in the window, 0..65536
    std::uint32_t lookahead_ = 0;   // valid bytes from the current position on
    std::int64_t blockStart_ = 0;   // where the open block began; below 0 after a slide
    unsigned hash_ = 0;
    std::int32_t matchStart_ = 0;   // may go below 0 after a slide while it is unused
    unsigned matchLength_ = 0;
    unsigned prevLength_ = 0;
    std::int32_t prevStart_ = 0;
    bool matchPending_ = false;
    bool inputEnded_ = false;
};

}  // namespace velpack
