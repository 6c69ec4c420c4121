// Unreduce through EXTRACT: round trips through the test reducer for every
// factor, hand-made intermediate streams, and damaged members.
#include <gtest/gtest.h>

#include <string>

#include "bit_writer.h"
#include "member_calls.h"
#include "reduce_encoder.h"
#include "sample_inputs.h"
#include "velunpack/velunpack.h"

namespace legacy_test {
namespace {

Expansion Unreduce(const std::vector<std::uint8_t>& packed, int factor, std::int64_t unpackedSize) {
    const auto method = static_cast<std::uint16_t>(factor + 1);
    return ExpandMember(packed, CallFor(method, static_cast<std::int32_t>(unpackedSize)));
}

// Intermediate bytes behind empty follower sets: each byte as 8 plain bits.
std::vector<std::uint8_t> Plain(const std::vector<std::uint8_t>& intermediate) {
    return PackReduced(intermediate, FollowerSets{});
}

struct FactorAndSets {
    int factor;
    int maxFollowers;
};

class UnreduceTest : public ::testing::TestWithParam<FactorAndSets> {};

TEST_P(UnreduceTest, RoundTripsEverySampleInput) {
    const auto [factor, maxFollowers] = GetParam();
    for (const SampleInput& in : SampleInputs()) {
        SCOPED_TRACE(in.name);
        const Expansion e =
            Unreduce(Reduce(in.bytes, factor, maxFollowers), factor, static_cast<std::int64_t>(in.bytes.size()));
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.output, in.bytes);
        EXPECT_EQ(e.crc, Crc32Of(in.bytes));
    }
}

// Follower sets of 0 (plain bytes), 1, 3 and up to 63 entries.
INSTANTIATE_TEST_SUITE_P(EveryFactor, UnreduceTest,
                         ::testing::Values(FactorAndSets{1, 63}, FactorAndSets{2, 63}, FactorAndSets{3, 63},
                                           FactorAndSets{4, 63}, FactorAndSets{1, 0}, FactorAndSets{4, 0},
                                           FactorAndSets{2, 1}, FactorAndSets{3, 3}),
                         [](const auto& info) {
                             return "factor" + std::to_string(info.param.factor) + "_sets" +
                                    std::to_string(info.param.maxFollowers);
                         });

TEST(Unreduce, HandMadeIntermediateStreams) {
    struct Case {
        const char* what;
        int factor;
        std::vector<std::uint8_t> intermediate;
        std::vector<std::uint8_t> expected;
    };
    std::vector<std::uint8_t> ramp;
    for (int i = 0; i < 300; ++i) ramp.push_back(static_cast<std::uint8_t>(i));
    // Factor 4: V = 0x1F has the length mask 15, so a length byte (2) follows:
    // 20 bytes copied from 1 * 256 + 43 + 1 = 300 back, the start of the ramp.
    std::vector<std::uint8_t> longCopy;
    for (std::uint8_t b : ramp) {
        longCopy.push_back(b);
        if (b == 144) longCopy.push_back(0);
    }
    longCopy.insert(longCopy.end(), {144, 0x1F, 2, 43});
    std::vector<std::uint8_t> longCopyOut = ramp;
    longCopyOut.insert(longCopyOut.end(), ramp.begin(), ramp.begin() + 20);

    const std::vector<std::uint8_t> abcd = {'a', 'b', 'c', 'd', 144, 0x41, 2};
    // Factor 1 reads V = 0x41 as length 65 at distance 3; the others as length 1
    // at distances of 259 and more, before the first byte.
    std::vector<std::uint8_t> abcdFactor1 = {'a', 'b', 'c', 'd'};
    for (int i = 0; i < 68; ++i) abcdFactor1.push_back("bcd"[i % 3]);
    const std::vector<std::uint8_t> abcdOthers = {'a', 'b', 'c', 'd', 0, 0, 0, 0};

    const Case cases[] = {
        {"144,0 is one plain 144", 2, {'A', 144, 0, 'B'}, {'A', 144, 'B'}},
        {"a long length takes an extra byte", 4, longCopy, longCopyOut},
        {"a copy before the first byte gives zeros", 4, {144, 0x05, 9, 'Z'}, {0, 0, 0, 0, 0, 0, 0, 0, 'Z'}},
        {"V under factor 1", 1, abcd, abcdFactor1},
        {"V under factor 2", 2, abcd, abcdOthers},
        {"V under factor 3", 3, abcd, abcdOthers},
        {"V under factor 4", 4, abcd, abcdOthers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Expansion e = Unreduce(Plain(c.intermediate), c.factor, static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(e.output, c.expected);
    }
}

TEST(Unreduce, FollowerIndexPastItsSetStopsTheMember) {
    // Follower sets of 1, 3 and 5 entries for byte 0; an index at the count is invalid.
    for (const auto& [count, bits] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 3}}) {
        SCOPED_TRACE(count);
        BitWriter w;
        for (int value = 255; value >= 0; --value) {
            const int n = value == 0 ? count : 0;
            w.Put(static_cast<std::uint32_t>(n), 6);
            for (int i = 0; i < n; ++i) w.Put('k' + i, 8);
        }
        w.Put(0, 1);                                      // a follower of byte 0
        w.Put(0, bits);                                   // index 0: 'k'
        w.Put('x', 8);                                    // 'k' has no set: 8 plain bits
        w.Put(0, 8);                                      // and so has 'x'
        w.Put(0, 1), w.Put(static_cast<std::uint32_t>(count), bits);  // index == count
        w.Put(0, 8);
        const Expansion e = Unreduce(w.Bytes(), 1, 100);
        EXPECT_EQ(e.result, VELUNPACK_BAD_DATA);
        EXPECT_EQ(e.output, (std::vector<std::uint8_t>{'k', 'x', 0}));
    }
}

TEST(Unreduce, InputUsedUpStopsLongBeforeAHugeDeclaredSize) {
    const auto input = TextLike(3000, 31);
    // Plain bytes: the padding of the last byte cannot form one more.
    const Expansion plain = Unreduce(Reduce(input, 3, 0), 3, static_cast<std::int32_t>(0xFFFFFFF0u));
    EXPECT_EQ(plain.result, VELUNPACK_DATA_ENDED);
    EXPECT_EQ(plain.output, input);
    // With follower sets a few padding bits may still decode; nothing more.
    const Expansion sets = Unreduce(Reduce(input, 3, 63), 3, static_cast<std::int32_t>(0xFFFFFFF0u));
    EXPECT_EQ(sets.result, VELUNPACK_DATA_ENDED);
    ASSERT_GE(sets.output.size(), input.size());
    EXPECT_LE(sets.output.size(), input.size() + 8 * (3 + 255 + 31));
    EXPECT_TRUE(std::equal(input.begin(), input.end(), sets.output.begin()));
}

TEST(Unreduce, CutMembersStopCleanly) {
    const auto input = TextLike(40000, 32);
    const auto packed = Reduce(input, 2, 63);
    for (std::size_t keep : {std::size_t{0}, std::size_t{10}, std::size_t{200}, packed.size() / 2}) {
        SCOPED_TRACE(keep);
        const std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + keep);
        const Expansion e = Unreduce(cut, 2, static_cast<std::int64_t>(input.size()));
        EXPECT_EQ(e.result, VELUNPACK_DATA_ENDED);
        EXPECT_LT(e.output.size(), input.size());
    }
}

TEST(Unreduce, OutputStopsAtTheDeclaredSize) {
    const auto input = TextLike(40000, 33);
    // The method is read to its declared size: what follows is never looked at.
    const Expansion e = Unreduce(Reduce(input, 4), 4, 17000);
    EXPECT_EQ(e.result, VELUNPACK_DONE);
    ASSERT_EQ(e.output.size(), 17000u);
    EXPECT_TRUE(std::equal(e.output.begin(), e.output.end(), input.begin()));
}

TEST(Unreduce, ShortWriteStopsAllLaterWrites) {
    const auto input = TextLike(100000, 34);
    const auto packed = Reduce(input, 1);
    MemberWindow window(packed);
    window.shortWriteAt = 0;
    const auto e = Extract(window, packed.size(), CallFor(2, static_cast<std::int32_t>(input.size())));
    EXPECT_EQ(e.result, 50);
    EXPECT_EQ(window.WritesWithDataAfter(0), 0u);
}

TEST(Unreduce, RandomStreamsAlwaysEnd) {
    for (unsigned seed = 0; seed < 100; ++seed) {
        const auto noise = Noise(3000, 2000 + seed);
        const Expansion e = Unreduce(noise, 1 + static_cast<int>(seed % 4), 1 << 20);
        EXPECT_NE(e.result, VELUNPACK_DONE);
        EXPECT_LE(e.output.size(), 1u << 20);
    }
}

}  // namespace
}  // namespace legacy_test
