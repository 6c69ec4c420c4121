// Unshrink through EXTRACT: round trips through the test shrinker, hand-made
// code sequences for the control codes, and damaged code streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bit_writer.h"
#include "member_calls.h"
#include "sample_inputs.h"
#include "shrink_encoder.h"
#include "velunpack/velunpack.h"

namespace legacy_test {
namespace {

constexpr std::uint16_t kShrunk = 1;

Expansion Unshrink(const std::vector<std::uint8_t>& packed, std::int64_t unpackedSize) {
    return ExpandMember(packed, CallFor(kShrunk, static_cast<std::int32_t>(unpackedSize)));
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A code stream from (code, width) pairs.
std::vector<std::uint8_t> Codes(std::initializer_list<std::pair<std::uint32_t, int>> codes) {
    BitWriter bits;
    for (auto [code, width] : codes) bits.Put(code, width);
    return bits.Bytes();
}

TEST(Unshrink, RoundTripsEverySampleInput) {
    for (const SampleInput& in : SampleInputs()) {
        SCOPED_TRACE(in.name);
        const Expansion e = Unshrink(Shrink(in.bytes), static_cast<std::int64_t>(in.bytes.size()));
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.output, in.bytes);
        EXPECT_EQ(e.crc, Crc32Of(in.bytes));
    }
}

TEST(Unshrink, RoundTripsThroughCodeSizeIncreasesPartialClearsAndReuse) {
    std::vector<std::uint8_t> input = Noise(60000, 21);
    const auto text = TextLike(150000, 22);
    input.insert(input.end(), text.begin(), text.end());
    ShrinkStats stats;
    const auto packed = Shrink(input, &stats);
    // The stream really holds what this test is about.
    EXPECT_EQ(stats.codeSizeIncreases, 4);
    EXPECT_GE(stats.partialClears, 2);
    EXPECT_GT(stats.reusedCodes, 1000);
    EXPECT_GT(stats.undefinedCodeUses, 0);
    const Expansion e = Unshrink(packed, static_cast<std::int64_t>(input.size()));
    EXPECT_EQ(e.output, input);
}

struct CodeCase {
    const char* what;
    std::vector<std::uint8_t> packed;
    std::string expected;
    int result = VELUNPACK_DONE;
    // The declared size; -1: that of `expected`.
    std::int64_t declared = -1;
};

TEST(Unshrink, HandMadeCodeSequences) {
    const CodeCase cases[] = {
        {"256,1 widens the following codes to 10 bits", Codes({{'A', 9}, {256, 9}, {1, 9}, {'B', 10}, {'C', 10}}),
         "ABC"},
        {"a code not yet defined is the previous string plus its first byte", Codes({{'A', 9}, {257, 9}}), "AAA"},
        {"256,2 frees the leaves and reuses their codes from the lowest up",
         // 257 = AB and 258 = BC are leaves; after the clear 257 becomes CD.
         Codes({{'A', 9}, {'B', 9}, {'C', 9}, {256, 9}, {2, 9}, {'D', 9}, {257, 9}}), "ABCDCD"},
        {"an unknown control code after 256 is passed over", Codes({{'A', 9}, {256, 9}, {7, 9}, {'B', 9}}), "AB"},
        {"a code size raised past 13 bits stops the member",
         Codes({{'A', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12},
                {'B', 13}, {256, 13}, {1, 13}, {'C', 14}}),
         "AB", VELUNPACK_BAD_DATA},
        {"a chain that keeps returning to the old code stops the member", Codes({{300, 9}, {300, 9}, {'Z', 9}}),
         ",", VELUNPACK_BAD_DATA},
        {"a partial clear around an undefined prefix reads no table out of bounds",
         Codes({{300, 9}, {'B', 9}, {256, 9}, {2, 9}, {300, 9}}), ",BBB"},
        {"input that ends inside a code", {'A'}, "", VELUNPACK_SHORT_OUTPUT, 1000},
        {"no input", {}, "", VELUNPACK_SHORT_OUTPUT, 1000},
        {"codes beyond the declared size", Codes({{'A', 9}, {'B', 9}, {'C', 9}}), "AB", VELUNPACK_LONG_OUTPUT},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Expansion e =
            Unshrink(c.packed, c.declared >= 0 ? c.declared : static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.output, Bytes(c.expected));
        EXPECT_EQ(e.crc, Crc32Of(Bytes(c.expected)));
    }
}

TEST(Unshrink, OutputStopsAtTheDeclaredSize) {
    const auto input = TextLike(50000, 23);
    const Expansion e = Unshrink(Shrink(input), 31000);
    EXPECT_EQ(e.result, VELUNPACK_LONG_OUTPUT);
    ASSERT_EQ(e.output.size(), 31000u);
    EXPECT_TRUE(std::equal(e.output.begin(), e.output.end(), input.begin()));
}

TEST(Unshrink, CutMemberGivesAPrefixOfItsContent) {
    const auto input = TextLike(50000, 24);
    auto packed = Shrink(input);
    packed.resize(packed.size() / 3);
    const Expansion e = Unshrink(packed, static_cast<std::int64_t>(input.size()));
    EXPECT_EQ(e.result, VELUNPACK_SHORT_OUTPUT);
    ASSERT_GT(e.output.size(), 0u);
    ASSERT_LT(e.output.size(), input.size());
    EXPECT_TRUE(std::equal(e.output.begin(), e.output.end(), input.begin()));
}

TEST(Unshrink, ShortWriteStopsAllLaterWrites) {
    const auto input = TextLike(100000, 25);
    const auto packed = Shrink(input);
    MemberWindow window(packed);
    window.shortWriteAt = 0;
    const auto e = Extract(window, packed.size(), CallFor(kShrunk, static_cast<std::int32_t>(input.size())));
    EXPECT_EQ(e.result, 50);
    EXPECT_EQ(window.WritesWithDataAfter(0), 0u);
}

TEST(Unshrink, RandomCodeStreamsAlwaysEnd) {
    // Noise as codes: undefined codes, loops and stray control codes in every mix.
    for (unsigned seed = 0; seed < 200; ++seed) {
        const auto noise = Noise(2000, 1000 + seed);
        const Expansion e = Unshrink(noise, 1 << 20);
        EXPECT_NE(e.result, VELUNPACK_DONE);
        EXPECT_LE(e.output.size(), 1u << 20);
    }
}

}  // namespace
}  // namespace legacy_test
