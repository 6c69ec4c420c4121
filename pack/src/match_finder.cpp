#include "match_finder.h"

#include <array>
#include <cstring>

namespace velpack {
namespace {

constexpr LevelSettings kLevels[10] = {
    {0, 0, 0},     {4, 4, 16},     {6, 8, 16},     {8, 16, 32},    {8, 32, 64},
    {8, 64, 128},  {8, 128, 256},  {8, 128, 512},  {32, 258, 1024}, {32, 258, 4096},
};

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Offset of the first differing byte of a and b from offset 3 on, at most 258.
// Both strings may be read up to offset 266.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b) {
    unsigned length = kMinMatch;
    while (length < kMaxMatch) {
        const std::uint64_t diff = Load64(a + length) ^ Load64(b + length);
        if (diff != 0) {
            length += static_cast<unsigned>(__builtin_ctzll(diff)) >> 3;  // little-endian: low byte first
            break;
        }
        length += 8;
    }
    return length < kMaxMatch ? length : kMaxMatch;
}

static_assert(kMaxMatch + 8 < kWindowTail, "the window's tail must cover the longest comparison");

}  // namespace

LevelSettings SettingsForLevel(unsigned level) { return kLevels[level > 9 ? 9 : level]; }

void MatchFinder::Prepare(const Blocks& blocks, Transfer* input, BlockCoder* coder, unsigned level) {
    window_ = blocks.window;
    links_ = blocks.chainLinks;
    heads_ = blocks.hashHeads;
    input_ = input;
    coder_ = coder;
    settings_ = SettingsForLevel(level);

    std::memset(heads_, 0, kHashCount * sizeof *heads_);
    // Bytes past the end of a short input are compared (their content cannot
    // lengthen a match past the input, but it can decide between candidates);
    // clearing them makes the stream depend on this input alone, not on what an
    // earlier call left in the window.
    std::memset(window_, 0, kWindowSize + kWindowTail);
    position_ = 0;
    blockStart_ = 0;
    lookahead_ = 0;
    hash_ = 0;
    matchStart_ = 0;
    matchLength_ = kMinMatch - 1;
    prevLength_ = kMinMatch - 1;
    prevStart_ = 0;
    matchPending_ = false;
    inputEnded_ = false;

    const std::uint32_t n = input_->ReadInput(window_, kWindowSize);
    MirrorWindowStart();
    if (n == 0) {
        inputEnded_ = true;
        return;
    }
    lookahead_ = n;
    while (lookahead_ < kMinLookahead && !inputEnded_) RefillWindow();
    hash_ = ((hash_ << kHashShift) ^ window_[0]) & kHashMask;
    hash_ = ((hash_ << kHashShift) ^ window_[1]) & kHashMask;
}

void MatchFinder::MirrorWindowStart() { std::memcpy(window_ + kWindowSize, window_, kWindowTail); }

void MatchFinder::Slide() {
    std::memcpy(window_, window_ + kWindowHalf, kWindowHalf);
    MirrorWindowStart();
    matchStart_ -= static_cast<std::int32_t>(kWindowHalf);
    position_ -= kWindowHalf;
    blockStart_ -= kWindowHalf;
    // v >= 32768 ? v - 32768 : 0, written so that it vectorises: the top bit,
    // spread over the word, keeps or clears the low fifteen.
    static_assert(kWindowHalf == 0x8000);
    auto slide = [](std::uint16_t* table, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = table[i];
            const std::uint16_t keep = static_cast<std::uint16_t>(0 - (v >> 15));
            table[i] = static_cast<std::uint16_t>(v & keep & 0x7FFF);
        }
    };
    slide(heads_, kHashCount);
    slide(links_, kWindowHalf);
}

void MatchFinder::RefillWindow() {
    std::uint32_t room = static_cast<std::uint32_t>(kWindowSize) - lookahead_ - position_;
    if (room <= 1) {
        Slide();
        room += kWindowHalf;
    }
    const std::uint32_t at = position_ + lookahead_;
    const std::uint32_t n = input_->ReadInput(window_ + at, room);
    if (n == 0) {
        inputEnded_ = true;
        return;
    }
    if (at < kWindowTail) MirrorWindowStart();
    lookahead_ += n;
}

namespace {

// What a candidate must share with the string to beat the best length: the
// bytes up to and including offset `best`. The probe is up to eight of them,
// ending at `best`, compared with one load; bytes 0 and 1 are compared apart.
// Byte 2 is left to the hash: the probe only tests it where the plain two-byte
// checks would (best 2 and 3), so it rejects nothing they would accept.
constexpr unsigned ProbeOffset(unsigned best) { return best >= 8 ? best - 7 : 0; }

constexpr std::uint64_t ProbeMask(unsigned best) {
    const unsigned count = best - ProbeOffset(best) + 1;  // up to 8
    std::uint64_t mask = count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    if (best >= 4 && ProbeOffset(best) <= 2) mask &= ~(std::uint64_t{0xFF} << (8 * (2 - ProbeOffset(best))));
    return mask;
}

// From best 10 on the probe is eight whole bytes.
constexpr unsigned kPlainProbeFrom = 10;
constexpr std::array<std::uint64_t, kPlainProbeFrom> kProbeMasks = [] {
    std::array<std::uint64_t, kPlainProbeFrom> masks{};
    for (unsigned best = 0; best < kPlainProbeFrom; ++best) masks[best] = ProbeMask(best);
    return masks;
}();
static_assert(ProbeMask(kPlainProbeFrom) == ~std::uint64_t{0});

struct Probe {
    unsigned offset;
    std::uint64_t mask;
    std::uint64_t bytes;

    Probe(const std::uint8_t* scan, unsigned best)
        : offset(ProbeOffset(best)), mask(best < kPlainProbeFrom ? kProbeMasks[best] : ~std::uint64_t{0}),
          bytes(Load64(scan + offset) & mask) {}
    bool MayImprove(const std::uint8_t* match) const { return (Load64(match + offset) & mask) == bytes; }
};

}  // namespace

inline unsigned MatchFinder::MatchSearch(const std::uint8_t* window, const std::uint16_t* links,
                                         const LevelSettings& settings, unsigned candidate, unsigned position,
                                         unsigned prevLength, std::int32_t& matchStart) {
    unsigned budget = settings.chainLimit;
    if (prevLength >= settings.goodLength) budget >>= 2;
    if (budget == 0) budget = 1;
    unsigned best = prevLength;
    const std::uint8_t* const scan = window + position;
    const unsigned stopMark = position > kFarthestDistance ? position - kFarthestDistance : 0;
    Probe probe(scan, best);
    const std::uint16_t scanStart = Load16(scan);

    do {
        // The next link is fetched first: it is the walk's critical path.
        const unsigned next = links[candidate & (kWindowHalf - 1)];
        const std::uint8_t* match = window + candidate;
        // Cheap rejection first: a candidate that differs at or just before the
        // current best length cannot improve on it.
        if (probe.MayImprove(match) && Load16(match) == scanStart) {
            const unsigned length = CommonLength(match, scan);
            if (length > best) {
                matchStart = static_cast<std::int32_t>(candidate);
                best = length;
                if (length >= kMaxMatch) break;
                probe = Probe(scan, best);
            }
        }
        if (--budget == 0) break;
        candidate = next;
    } while (candidate > stopMark);
    return best;
}

std::uint64_t MatchFinder::Run() {
    // The loop keeps its state in locals: the symbol recorder's byte stores could
    // otherwise alias the members and force reloads on every step.
    unsigned position = position_;
    std::uint32_t lookahead = lookahead_;
    unsigned hash = hash_;
    std::int32_t matchStart = matchStart_;
    unsigned matchLength = matchLength_;
    unsigned prevLength = prevLength_;
    std::int32_t prevStart = prevStart_;
    bool matchPending = matchPending_;
    std::int64_t blockStart = blockStart_;
    const std::uint8_t* const window = window_;
    std::uint16_t* const heads = heads_;
    std::uint16_t* const links = links_;
    BlockCoder& coder = *coder_;
    const LevelSettings settings = settings_;

    while (lookahead != 0) {
        const unsigned candidate = InsertString(window, heads, links, position, hash);
        // The next position's chain head is wanted soon; on scattered input it is
        // rarely in the nearest cache.
        __builtin_prefetch(&heads[((hash << kHashShift) ^ window[position + 3]) & kHashMask]);
        prevLength = matchLength;
        prevStart = matchStart;
        matchLength = kMinMatch - 1;

        if (candidate != 0 && prevLength < settings.lazyLimit && position - candidate <= kFarthestDistance) {
            matchLength = MatchSearch(window, links, settings, candidate, position, prevLength, matchStart);
            if (matchLength > lookahead) matchLength = lookahead;
            if (matchLength == kMinMatch &&
                static_cast<std::int64_t>(position) - matchStart > static_cast<std::int64_t>(kFarThreeLimit))
                matchLength = kMinMatch - 1;
        }

        if (prevLength >= kMinMatch && matchLength <= prevLength) {
            // The match found one position back is at least as good: take it.
            const unsigned distance = static_cast<unsigned>(static_cast<std::int32_t>(position) - 1 - prevStart);
            const bool close =
                coder.RecordMatch(distance, prevLength - kMinMatch) && coder.ShouldClose(position - blockStart);
            lookahead -= prevLength - 1;
            for (unsigned n = prevLength - 2; n != 0; --n) InsertString(window, heads, links, ++position, hash);
            matchPending = false;
            matchLength = kMinMatch - 1;
            if (close) {
                coder.CloseBlock(false);
                blockStart = position;
            }
            ++position;
        } else if (matchPending) {
            // The byte one back did not start a better match than this position may.
            const bool close = coder.RecordLiteral(window[position - 1]) && coder.ShouldClose(position - blockStart);
            if (close) {
                coder.CloseBlock(false);
                blockStart = position;
            }
            ++position;
            --lookahead;
        } else {
            matchPending = true;
            ++position;
            --lookahead;
        }

        if (lookahead < kMinLookahead && !inputEnded_) {
            position_ = position;
            lookahead_ = lookahead;
            matchStart_ = matchStart;
            blockStart_ = blockStart;
            while (lookahead_ < kMinLookahead && !inputEnded_) RefillWindow();
            position = position_;
            lookahead = lookahead_;
            matchStart = matchStart_;
            blockStart = blockStart_;
        }
    }
    if (matchPending) coder.RecordLiteral(window[position - 1]);  // the block closes anyway
    position_ = position;
    lookahead_ = lookahead;
    hash_ = hash;
    matchLength_ = matchLength;
    prevLength_ = prevLength;
    prevStart_ = prevStart;
    matchPending_ = matchPending;
    blockStart_ = blockStart;
    return coder.CloseBlock(true);
}

}  // namespace velpack
