// The symbols and blocks COMPRESS chooses: the stream for a given input and
// level is fixed, so these check the choices themselves, read back with the
// test-side token decoder (zlib confirms each stream too).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "pack_helpers.h"
#include "token_decoder.h"

namespace packtest {
namespace {

DecodedStream CompressAndDecode(const std::vector<std::uint8_t>& input, std::uint16_t level) {
    const auto r = Compress(input, level);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(ZlibInflateRaw(r.stream), input) << "zlib disagrees";
    std::string error;
    auto decoded = DecodeTokens(r.stream, &error);
    EXPECT_TRUE(decoded) << error;
    if (!decoded) return {};
    EXPECT_EQ(decoded->data, input);
    EXPECT_EQ(decoded->bytesUsed, r.stream.size());
    return *decoded;
}

std::vector<Token> AllTokens(const DecodedStream& d) {
    std::vector<Token> all;
    for (const auto& b : d.blocks) all.insert(all.end(), b.tokens.begin(), b.tokens.end());
    return all;
}

// The token that produces the byte at `index` of the output, and where it starts.
std::pair<Token, std::size_t> TokenAt(const DecodedStream& d, std::size_t index) {
    std::size_t at = 0;
    for (const auto& t : AllTokens(d)) {
        const std::size_t n = t.length ? t.length : 1;
        if (index < at + n) return {t, at};
        at += n;
    }
    return {};
}

TEST(StreamShape, RunOfOneByteIsTwoLiteralsThenLongestMatchesAtDistanceOne) {
    const std::vector<std::uint8_t> input(10000, 'a');
    for (std::uint16_t level = 1; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto tokens = AllTokens(CompressAndDecode(input, level));
        ASSERT_EQ(tokens.size(), 2u + 38u + 1u);  // 10,000 = 2 + 38 x 258 + 194
        EXPECT_EQ(tokens[0].length, 0u);
        EXPECT_EQ(tokens[1].length, 0u);
        for (std::size_t i = 2; i + 1 < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].length, 258u);
            EXPECT_EQ(tokens[i].distance, 1u);
            EXPECT_EQ(tokens[i].symbol, 285u) << "258 has a code of its own";
        }
        EXPECT_EQ(tokens.back().length, 194u);
        EXPECT_EQ(tokens.back().distance, 1u);
    }
}

TEST(StreamShape, LevelZeroCodesEveryByteAsALiteral) {
    for (const auto& input : {std::vector<std::uint8_t>(5000, 'a'), TextLike(30000, 31)}) {
        const auto d = CompressAndDecode(input, 0);
        const auto tokens = AllTokens(d);
        EXPECT_EQ(tokens.size(), input.size());
        EXPECT_TRUE(std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.length == 0; }));
    }
}

TEST(StreamShape, ThreeByteMatchesFarBackAreCodedAsLiterals) {
    // "XYZ" occurs twice; nothing else in the input shares three bytes with it.
    struct Case {
        std::size_t distance;
        bool match;
    } cases[] = {{4000, true}, {4096, true}, {4097, false}, {5000, false}};
    for (const auto& c : cases) {
        auto input = RandomBytes(10, 41, 128);
        const std::size_t first = input.size();
        const std::vector<std::uint8_t> xyz = {0xF0, 0xF1, 0xF2};
        input.insert(input.end(), xyz.begin(), xyz.end());
        input.push_back(0x80);
        const auto filler = RandomBytes(c.distance - 4, 42, 128);
        input.insert(input.end(), filler.begin(), filler.end());
        const std::size_t second = input.size();
        input.insert(input.end(), xyz.begin(), xyz.end());
        input.push_back(0x81);
        const auto tail = RandomBytes(100, 43, 128);
        input.insert(input.end(), tail.begin(), tail.end());
        ASSERT_EQ(second - first, c.distance);
        for (std::uint16_t level = 1; level <= 9; ++level) {
            SCOPED_TRACE("distance " + std::to_string(c.distance) + " level " + std::to_string(level));
            const auto d = CompressAndDecode(input, level);
            const auto [token, start] = TokenAt(d, second);
            if (c.match) {
                EXPECT_EQ(start, second);
                EXPECT_EQ(token.length, 3u);
                EXPECT_EQ(token.distance, c.distance);
            } else {
                for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(TokenAt(d, second + i).first.length, 0u);
            }
        }
    }
}

TEST(StreamShape, The8191stSymbolClosesABlock) {
    const auto input = RandomBytes(60000, 51);
    for (std::uint16_t level : {0, 1, 2, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto d = CompressAndDecode(input, level);
        ASSERT_GE(d.blocks.size(), 7u);
        for (std::size_t i = 0; i + 1 < d.blocks.size(); ++i) {
            EXPECT_EQ(d.blocks[i].tokens.size(), 8191u) << "block " << i;
            EXPECT_FALSE(d.blocks[i].final);
        }
        EXPECT_TRUE(d.blocks.back().final);
    }
}

TEST(StreamShape, WellCompressingBlocksCloseAt4096SymbolsAboveLevelTwo) {
    // Three literals and a 20-byte phrase, over and over: few matches, each long.
    const auto phrase = RandomBytes(20, 61, 128);
    std::mt19937 rng(62);
    std::vector<std::uint8_t> input;
    while (input.size() < 200000) {
        for (int i = 0; i < 3; ++i) input.push_back(static_cast<std::uint8_t>(128 + rng() % 128));
        input.insert(input.end(), phrase.begin(), phrase.end());
    }
    EXPECT_EQ(CompressAndDecode(input, 2).blocks.at(0).tokens.size(), 8191u);
    for (std::uint16_t level : {3, 6, 9}) EXPECT_EQ(CompressAndDecode(input, level).blocks.at(0).tokens.size(), 4096u) << level;
}

TEST(StreamShape, CodeLengthsAreLimitedTo15AndStayComplete) {
    // Fibonacci frequencies (with the end-of-block symbol as the first 1) would
    // need codes of 17 bits.
    std::vector<std::uint8_t> input;
    unsigned a = 1, b = 2;
    for (int symbol = 0; symbol < 17; ++symbol) {
        input.insert(input.end(), a, static_cast<std::uint8_t>('A' + symbol));
        const unsigned next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(input.begin(), input.end(), std::mt19937(71));
    const auto d = CompressAndDecode(input, 0);  // the decoder rejects incomplete codes
    ASSERT_EQ(d.blocks.size(), 1u);
    ASSERT_EQ(d.blocks[0].type, 2);
    const auto& lengths = d.blocks[0].literalLengths;
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 15);
    EXPECT_EQ(KraftSum(lengths), 32768u);
}

TEST(StreamShape, BlockCodesFollowTheShorterChoice) {
    // A few bytes: the fixed codes beat any tree header.
    const auto shortBlock = CompressAndDecode(Bytes("hello, hello"), 6);
    ASSERT_EQ(shortBlock.blocks.size(), 1u);
    EXPECT_EQ(shortBlock.blocks[0].type, 1);
    // Plenty of text: dynamic codes.
    const auto text = CompressAndDecode(TextLike(40000, 81), 6);
    EXPECT_EQ(text.blocks[0].type, 2);
    // Literals only: the distance tree still has its two codes 0 and 1.
    const auto literals = CompressAndDecode(RandomBytes(20000, 82), 0);
    ASSERT_EQ(literals.blocks[0].type, 2);
    const auto& dist = literals.blocks[0].distanceLengths;
    ASSERT_EQ(dist.size(), 2u);
    EXPECT_EQ(dist[0], 1);
    EXPECT_EQ(dist[1], 1);
}

}  // namespace
}  // namespace packtest
