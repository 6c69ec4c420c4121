// The exact bytes COMPRESS produces. For a given input and level the stream is
// fixed, so every change to the match finder, the block coder or the bit writer
// must leave these digests (size and CRC-32 of the stream, at levels 0 to 9)
// untouched. A mismatch prints the row as it now stands.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "pack_helpers.h"

namespace packtest {
namespace {

struct Digest {
    std::uint32_t size;
    std::uint32_t crc;
    bool operator==(const Digest&) const = default;
};

using Row = std::array<Digest, 10>;

struct GoldenInput {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    std::size_t readChunk;  // the handler delivers at most this much per read
    Row expected;
};

// Runs of random length and byte value: long matches at distance 1 and short
// ones everywhere.
std::vector<std::uint8_t> Runs(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v;
    while (v.size() < n) v.insert(v.end(), 1 + rng() % 600, static_cast<std::uint8_t>(rng() % 6));
    v.resize(n);
    return v;
}

// A random unit repeated: with a period at the farthest distance every byte
// matches; one byte more and the matches are out of reach.
std::vector<std::uint8_t> Periodic(std::size_t period, std::size_t n, std::uint32_t seed) {
    const auto unit = RandomBytes(period, seed);
    std::vector<std::uint8_t> v;
    while (v.size() < n) v.insert(v.end(), unit.begin(), unit.end());
    v.resize(n);
    return v;
}

// Byte frequencies in Fibonacci proportion, shuffled: the literal tree would
// need codes longer than 15 bits.
std::vector<std::uint8_t> Skewed(std::uint32_t seed) {
    std::vector<std::uint8_t> v;
    std::uint32_t a = 1, b = 1;
    for (int symbol = 0; symbol < 26; ++symbol) {
        v.insert(v.end(), a, static_cast<std::uint8_t>('A' + symbol));
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    std::mt19937 rng(seed);
    for (std::size_t i = v.size() - 1; i > 0; --i) std::swap(v[i], v[rng() % (i + 1)]);
    return v;
}

// Several MB of mixed content: many window slides, matches reaching back across
// them, blocks of every kind.
std::vector<std::uint8_t> Mixed(std::size_t n) {
    std::vector<std::uint8_t> v;
    for (std::uint32_t part = 0; v.size() < n; ++part) {
        const auto random = RandomBytes(7000, part);
        const auto text = TextLike(20000, part);
        const auto binary = BinaryLike(18000 + part, part);
        const auto runs = Runs(3000, part);
        for (const auto* piece : {&random, &text, &random, &binary, &runs}) v.insert(v.end(), piece->begin(), piece->end());
    }
    v.resize(n);
    return v;
}

std::vector<std::uint8_t> Text(std::size_t n) { return TextLike(n, static_cast<std::uint32_t>(n)); }

constexpr std::size_t kWholeReads = SIZE_MAX;

const std::vector<GoldenInput>& Inputs() {
    static const std::vector<GoldenInput> inputs = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, kWholeReads,
         {{{2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C},
           {2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C}, {2, 0x6AF4413C}}}},
        {"one byte", [] { return Bytes("A"); }, kWholeReads,
         {{{3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F},
           {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}, {3, 0xCD9ACA1F}}}},
        {"three equal", [] { return std::vector<std::uint8_t>{7, 7, 7}; }, kWholeReads,
         {{{5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58},
           {5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58}, {5, 0xBC987E58}}}},
        {"short text", [] { return Bytes("Tarvo compresses Tarvo compresses Tarvo."); }, kWholeReads,
         {{{41, 0x8BC9E0D3}, {23, 0xBC236BF9}, {23, 0xBC236BF9}, {23, 0xBC236BF9}, {23, 0xBC236BF9},
           {23, 0xBC236BF9}, {23, 0xBC236BF9}, {23, 0xBC236BF9}, {23, 0xBC236BF9}, {23, 0xBC236BF9}}}},
        {"text 300k", [] { return TextLike(300000, 31); }, kWholeReads,
         {{{165170, 0x25D93018}, {74699, 0x216445B4}, {74241, 0xE18C5A45}, {69534, 0x13B601FB}, {66037, 0xD2ADB385},
           {64179, 0x10DF9B80}, {62795, 0xC8D1FF34}, {62633, 0x9AFDA9BE}, {62602, 0x271FFA4E}, {62602, 0x271FFA4E}}}},
        {"binary 300k", [] { return BinaryLike(300000, 32); }, kWholeReads,
         {{{154467, 0xDE6B7583}, {141943, 0xF2480A02}, {142062, 0xBF938A2C}, {141878, 0x924CA27C}, {141526, 0xF0926899},
           {141136, 0xCD68013E}, {140691, 0x31E42CC6}, {140338, 0x90EF81DA}, {139924, 0x4470A115}, {139630, 0x67BC6F62}}}},
        {"random 100k", [] { return RandomBytes(100000, 33); }, kWholeReads,
         {{{100486, 0x14EEFEB5}, {100523, 0x01437EDD}, {100523, 0x01437EDD}, {100523, 0x01437EDD}, {100523, 0x01437EDD},
           {100523, 0x01437EDD}, {100523, 0x01437EDD}, {100523, 0x01437EDD}, {100523, 0x01437EDD}, {100523, 0x01437EDD}}}},
        {"runs 200k", [] { return Runs(200000, 34); }, kWholeReads,
         {{{62957, 0xA43FF194}, {2017, 0x25FE4EC1}, {2017, 0x25FE4EC1}, {2054, 0x489B1636}, {2076, 0x8F9E3B3E},
           {2043, 0x18EB0813}, {1745, 0xDCF5E397}, {1606, 0x35AFD018}, {1466, 0x5C907E75}, {1347, 0xA405F74C}}}},
        {"small alphabet 150k", [] { return RandomBytes(150000, 35, 4); }, kWholeReads,
         {{{42329, 0x30CBF11F}, {45994, 0xCA404BFE}, {46052, 0x020ACA24}, {45203, 0x485FDD72}, {44751, 0x6E3133B6},
           {44247, 0xA8858CC5}, {44145, 0xFE1A08C4}, {43786, 0xC87EA41D}, {43794, 0xBAA1D1E2}, {43794, 0xBAA1D1E2}}}},
        {"zeros 300k", [] { return std::vector<std::uint8_t>(300000, 0); }, kWholeReads,
         {{{37926, 0x7FF9AAFC}, {307, 0xAD466E20}, {307, 0xAD466E20}, {307, 0xAD466E20}, {307, 0xAD466E20},
           {307, 0xAD466E20}, {307, 0xAD466E20}, {307, 0xAD466E20}, {307, 0xAD466E20}, {307, 0xAD466E20}}}},
        {"text 65535", [] { return Text(65535); }, kWholeReads,
         {{{36018, 0xF001DFF7}, {16444, 0x777D02A2}, {16376, 0xB10FFA6D}, {15408, 0x676788C8}, {14677, 0x4B09DABB},
           {14408, 0x34ECB692}, {14261, 0x1D2C7798}, {14241, 0xA493BCF8}, {14250, 0x8248C326}, {14250, 0x8248C326}}}},
        {"text 65536", [] { return Text(65536); }, kWholeReads,
         {{{36065, 0x129A96F4}, {16505, 0x29A9B945}, {16389, 0x03CAB1F6}, {15416, 0x9E720DB7}, {14726, 0x3CF785C1},
           {14385, 0x102942A2}, {14273, 0x8F7AD0C3}, {14268, 0x60F77D07}, {14275, 0x69A492EA}, {14275, 0x69A492EA}}}},
        {"text 65537", [] { return Text(65537); }, kWholeReads,
         {{{35997, 0x6E2A4938}, {16512, 0x535C41AC}, {16392, 0xC657F193}, {15333, 0xF051AE43}, {14647, 0x95286EFE},
           {14360, 0x86ADDC02}, {14220, 0x27ADA247}, {14190, 0x719D94B5}, {14184, 0x8BA46406}, {14184, 0x8BA46406}}}},
        {"text 65798", [] { return Text(65536 + 262); }, kWholeReads,
         {{{36217, 0xEDC20BB2}, {16485, 0x557425DF}, {16385, 0xE4180EAF}, {15426, 0x56C39187}, {14712, 0x0CE206D6},
           {14363, 0xF74DA4C7}, {14248, 0x3606A472}, {14220, 0x6992E82E}, {14210, 0x5A99EC18}, {14210, 0x5A99EC18}}}},
        {"text 98304", [] { return Text(98304); }, kWholeReads,
         {{{54128, 0x8CDC6D78}, {24495, 0xEF3EBCFA}, {24325, 0x49CBB2C5}, {22760, 0xCA53AFC9}, {21717, 0x6756BC94},
           {21275, 0x3064E896}, {20993, 0x82FA5061}, {20944, 0xAF5082C8}, {20941, 0xCFBE69D6}, {20941, 0xCFBE69D6}}}},
        {"period 32506", [] { return Periodic(32506, 200000, 36); }, kWholeReads,
         {{{200921, 0x950CBE77}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7},
           {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}, {35368, 0xD1CF6DD7}}}},
        {"period 32507", [] { return Periodic(32507, 200000, 37); }, kWholeReads,
         {{{200934, 0x4FFE1887}, {201017, 0x0654830D}, {201017, 0x0654830D}, {201017, 0x0654830D}, {201017, 0x0654830D},
           {201017, 0x0654830D}, {201017, 0x0654830D}, {201017, 0x0654830D}, {201017, 0x0654830D}, {201017, 0x0654830D}}}},
        {"skewed literals", [] { return Skewed(38); }, kWholeReads,
         {{{104468, 0xF79E7AD7}, {129321, 0x55850FAF}, {127940, 0x402DB729}, {126306, 0xEC0E898E}, {124718, 0x918ED7C6},
           {122961, 0x3D367B3F}, {121700, 0xA9D47A57}, {120810, 0x5107B5DA}, {120460, 0x78556D1E}, {120326, 0x1B25EDDF}}}},
        {"mixed 2.5M", [] { return Mixed(2500000); }, kWholeReads,
         {{{1707589, 0xF00C975E}, {970608, 0x7D4141A6}, {968200, 0x4A37D3DA}, {954512, 0x2B5A745E}, {945868, 0x930A1BEF},
           {943630, 0x09E79E83}, {942840, 0xCBC5A352}, {941787, 0xF0BB01F2}, {940754, 0xF13E70D7}, {940554, 0x33317327}}}},
        {"text 200k in reads of 777", [] { return TextLike(200000, 39); }, 777,
         {{{110056, 0x60664B7C}, {49809, 0xE290D14F}, {49498, 0x3D8B0B8A}, {46470, 0xEC39D994}, {43976, 0xC4FD54BB},
           {42734, 0xBE16F63D}, {41997, 0xFB8ED4CF}, {41914, 0x8E59D675}, {41918, 0xAE167B30}, {41918, 0xAE167B30}}}},
        {"binary 200k in reads of 4096", [] { return BinaryLike(200000, 40); }, 4096,
         {{{102787, 0x3A320074}, {94332, 0xE8201097}, {94374, 0x0684D779}, {94254, 0x02332000}, {94088, 0x9CF8187A},
           {93748, 0x814D01FC}, {93657, 0xA67AECB9}, {93403, 0xE0488FE6}, {93168, 0x4257BE23}, {92922, 0xF5AA55BE}}}},
    };
    return inputs;
}

std::string RowText(const Row& row) {
    std::string s = "{{";
    char item[40];
    for (std::size_t i = 0; i < row.size(); ++i) {
        std::snprintf(item, sizeof item, "%s{%" PRIu32 ", 0x%08" PRIX32 "}", i ? ", " : "", row[i].size, row[i].crc);
        s += item;
    }
    return s + "}}";
}

TEST(StreamGolden, EveryLevelGivesTheRecordedStream) {
    for (const auto& in : Inputs()) {
        const auto data = in.make();
        Row actual{};
        for (std::uint16_t level = 0; level <= 9; ++level) {
            MemoryWindow window(data);
            window.maxChunk = in.readChunk;
            const auto r = RunCompress(window, level, std::nullopt, data.size());
            ASSERT_EQ(r.rc, 1);
            EXPECT_EQ(r.packed, r.stream.size()) << in.name << " level " << level;
            EXPECT_EQ(r.crc, ZlibCrc(data)) << in.name << " level " << level;
            actual[level] = {static_cast<std::uint32_t>(r.stream.size()), ZlibCrc(r.stream)};
        }
        EXPECT_EQ(RowText(actual), RowText(in.expected)) << in.name;
    }
}

}  // namespace
}  // namespace packtest
