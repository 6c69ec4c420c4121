// Explode through EXTRACT: round trips through the test imploder for all four
// variants, the edge cases of the format, and damaged or hostile members.
#include <gtest/gtest.h>

#include <string>

#include "bit_writer.h"
#include "implode_encoder.h"
#include "member_calls.h"
#include "sample_inputs.h"
#include "velunpack/velunpack.h"

namespace legacy_test {
namespace {

constexpr std::uint16_t kImploded = 6;

Expansion Explode(const std::vector<std::uint8_t>& packed, const ImplodeVariant& v, std::int64_t unpackedSize,
                  std::int32_t packedSize = -1) {
    MemberCall call = CallFor(kImploded, static_cast<std::int32_t>(unpackedSize), v.Flags());
    if (packedSize >= 0) call.cbPacked = packedSize;
    return ExpandMember(packed, call);
}

const ImplodeVariant kVariants[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string Describe(const ImplodeVariant& v) {
    return std::string(v.bigDictionary ? "8K" : "4K") + (v.literalTree ? " with literal tree" : " without literal tree");
}

class ExplodeVariantTest : public ::testing::TestWithParam<ImplodeVariant> {};

TEST_P(ExplodeVariantTest, RoundTripsEverySampleInput) {
    const ImplodeVariant v = GetParam();
    for (const SampleInput& in : SampleInputs()) {
        SCOPED_TRACE(in.name);
        const Expansion e = Explode(Implode(in.bytes, v), v, static_cast<std::int64_t>(in.bytes.size()));
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.output, in.bytes);
        EXPECT_EQ(e.crc, Crc32Of(in.bytes));
    }
}

TEST_P(ExplodeVariantTest, LongestMatchUsesLengthSymbol63AndItsExtraByte) {
    const ImplodeVariant v = GetParam();
    const std::vector<ImplodeToken> tokens = {{0, 'q'}, {1, v.MaxLength()}, {0, 'e'}};
    std::vector<std::uint8_t> expected(1 + v.MaxLength(), 'q');
    expected.push_back('e');
    EXPECT_EQ(v.MaxLength(), v.literalTree ? 321u : 320u);
    const Expansion e = Explode(ImplodeTokens(tokens, v), v, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(e.output, expected);
}

TEST_P(ExplodeVariantTest, MatchBeforeTheFirstByteGivesZeros) {
    const ImplodeVariant v = GetParam();
    const std::vector<ImplodeToken> tokens = {{0, 'a'}, {v.Dictionary(), 40}, {2, 5}};
    std::vector<std::uint8_t> expected = {'a'};
    expected.insert(expected.end(), 40, 0);
    expected.insert(expected.end(), 5, 0);
    const Expansion e = Explode(ImplodeTokens(tokens, v), v, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(e.output, expected);
}

TEST_P(ExplodeVariantTest, InputUsedUpStopsLongBeforeAHugeDeclaredSize) {
    const ImplodeVariant v = GetParam();
    const auto input = TextLike(3000, 9);
    // 0xFFFFFFF0 bytes declared: decoding on from nothing would write 4 GiB.
    const Expansion e = Explode(Implode(input, v), v, static_cast<std::int32_t>(0xFFFFFFF0u));
    EXPECT_EQ(e.result, VELUNPACK_DATA_ENDED);
    EXPECT_EQ(e.output, input);
}

TEST_P(ExplodeVariantTest, CutMemberGivesAPrefixOfItsContent) {
    const ImplodeVariant v = GetParam();
    const auto input = TextLike(50000, 10);
    auto packed = Implode(input, v);
    packed.resize(packed.size() / 2);
    const Expansion e = Explode(packed, v, static_cast<std::int64_t>(input.size()));
    ASSERT_LT(e.output.size(), input.size());
    EXPECT_GT(e.output.size(), 0u);
    EXPECT_TRUE(std::equal(e.output.begin(), e.output.end(), input.begin()));
    EXPECT_NE(e.crc, Crc32Of(input));
}

TEST_P(ExplodeVariantTest, OutputStopsAtTheDeclaredSize) {
    const ImplodeVariant v = GetParam();
    const auto input = TextLike(40000, 11);
    const Expansion e = Explode(Implode(input, v), v, 33000);
    ASSERT_EQ(e.output.size(), 33000u);
    EXPECT_TRUE(std::equal(e.output.begin(), e.output.end(), input.begin()));
}

INSTANTIATE_TEST_SUITE_P(AllVariants, ExplodeVariantTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) {
                             std::string name = Describe(info.param);
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST(Explode, WideDistanceTableAbove200000PackedBytesDecodesAlike) {
    const ImplodeVariant v{true, true};
    const auto input = Noise(230000, 12);
    const auto packed = Implode(input, v);
    ASSERT_GT(packed.size(), 200000u);
    EXPECT_EQ(Explode(packed, v, static_cast<std::int64_t>(input.size())).output, input);

    const auto small = TextLike(8000, 13);
    const auto smallPacked = Implode(small, v);
    for (std::int32_t declared : {200000, 200001}) {
        SCOPED_TRACE(declared);
        EXPECT_EQ(Explode(smallPacked, v, static_cast<std::int64_t>(small.size()), declared).output, small);
    }
}

TEST(Explode, ZeroDeclaredSizeWritesNothing) {
    const ImplodeVariant v{false, true};
    const Expansion e = Explode(Implode(TextLike(100, 14), v), v, 0);
    EXPECT_EQ(e.result, 0);
    EXPECT_TRUE(e.output.empty());
    EXPECT_EQ(e.crc, 0u);
}

TEST(Explode, ShortWriteStopsAllLaterWrites) {
    const ImplodeVariant v{true, false};
    const auto input = TextLike(100000, 15);
    MemberWindow window(Implode(input, v));
    window.shortWriteAt = 0;
    const auto packedSize = Implode(input, v).size();
    const auto e = Extract(window, packedSize, CallFor(kImploded, static_cast<std::int32_t>(input.size()), v.Flags()));
    EXPECT_EQ(e.result, 50);
    EXPECT_EQ(window.WritesWithDataAfter(0), 0u);
}

// Hand-made tree descriptions: each must stop the member before any data.
struct BadTrees {
    const char* what;
    bool literalTree;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Description(std::initializer_list<std::uint8_t> runs) {
    std::vector<std::uint8_t> d(runs);
    d.insert(d.begin(), static_cast<std::uint8_t>(runs.size() - 1));
    return d;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    out.insert(out.end(), 64, 0xAA);  // data bits that would decode if the trees were taken
    return out;
}

TEST(Explode, MalformedTreeDescriptionsStopCleanly) {
    // 64 symbols of 6 bits: four bytes of 16 symbols each (0xF5).
    const auto sixBits = Description({0xF5, 0xF5, 0xF5, 0xF5});
    // 256 literals of 8 bits.
    std::vector<std::uint8_t> eightBits = {15};
    eightBits.insert(eightBits.end(), 16, 0xF7);
    const BadTrees cases[] = {
        {"length tree overruns its 64 symbols", false, Concat({Description({0xF5, 0xF5, 0xF5, 0xF5, 0x05}), sixBits})},
        {"length tree leaves symbols out", false, Concat({Description({0xF5, 0xF5, 0xF5}), sixBits})},
        {"distance tree incomplete (64 codes of 7 bits)", false,
         Concat({sixBits, Description({0xF6, 0xF6, 0xF6, 0xF6})})},
        {"distance tree over-subscribed (64 codes of 5 bits)", false,
         Concat({sixBits, Description({0xF4, 0xF4, 0xF4, 0xF4})})},
        {"literal tree over-subscribed (256 codes of 7 bits)", true,
         Concat({std::vector<std::uint8_t>{15, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6,
                                           0xF6, 0xF6, 0xF6, 0xF6},
                 sixBits, sixBits})},
        {"literal tree leaves symbols out", true, Concat({Description({0xF7}), sixBits, sixBits})},
        {"literal tree incomplete (256 codes of 9 bits)", true,
         Concat({std::vector<std::uint8_t>{15, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8,
                                           0xF8, 0xF8, 0xF8, 0xF8},
                 sixBits, sixBits})},
        {"description cut short", true, std::vector<std::uint8_t>(eightBits.begin(), eightBits.begin() + 9)},
        {"no bytes at all", false, {}},
    };
    for (const BadTrees& c : cases) {
        SCOPED_TRACE(c.what);
        const ImplodeVariant v{false, c.literalTree};
        const Expansion e = Explode(c.bytes, v, 1000);
        EXPECT_EQ(e.result, VELUNPACK_BAD_DATA);
        EXPECT_TRUE(e.output.empty());
        EXPECT_EQ(e.crc, 0u);
    }
}

}  // namespace
}  // namespace legacy_test
