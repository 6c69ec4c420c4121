// Every stream inflates back to its input with the zlib peer, at every level and
// over inputs that exercise literals, short and long matches and window slides.
#include <gtest/gtest.h>

#include "pack_helpers.h"
#include "token_decoder.h"

namespace packtest {
namespace {

struct Input {
    std::string name;
    std::vector<std::uint8_t> data;
};

std::vector<Input> Inputs() {
    std::vector<Input> v;
    v.push_back({"one byte", {0x41}});
    v.push_back({"two bytes", {0x00, 0xFF}});
    v.push_back({"three equal", {7, 7, 7}});
    v.push_back({"short text", Bytes("Tarvo compresses Tarvo compresses Tarvo.")});
    v.push_back({"text 100k", TextLike(100000, 11)});
    v.push_back({"binary 100k", BinaryLike(100000, 12)});
    v.push_back({"random 70k", RandomBytes(70000, 13)});
    v.push_back({"small alphabet", RandomBytes(90000, 14, 4)});
    v.push_back({"zeros 200k", std::vector<std::uint8_t>(200000, 0)});
    // Sizes at the window's edges.
    for (std::size_t n : {65535u, 65536u, 65537u, 65536u + 262u, 98304u}) v.push_back({"text " + std::to_string(n), TextLike(n, static_cast<std::uint32_t>(n))});
    // A pattern repeating with a period just below the farthest distance: long
    // matches reach back across each slide.
    {
        auto unit = RandomBytes(32000, 15);
        std::vector<std::uint8_t> d;
        for (int i = 0; i < 8; ++i) d.insert(d.end(), unit.begin(), unit.end());
        v.push_back({"period 32000", d});
    }
    return v;
}

TEST(CompressRoundTrip, EveryLevelInflatesWithTheZlibPeer) {
    for (const auto& in : Inputs()) {
        for (std::uint16_t level = 0; level <= 9; ++level) {
            const auto r = Compress(in.data, level);
            SCOPED_TRACE(in.name + " level " + std::to_string(level));
            ASSERT_EQ(r.rc, 1);
            EXPECT_EQ(r.packed, r.stream.size());
            EXPECT_EQ(r.crc, ZlibCrc(in.data));
            EXPECT_TRUE(r.attr == 0 || r.attr == 1);
            const auto back = ZlibInflateRaw(r.stream);
            ASSERT_TRUE(back) << "zlib rejects the stream";
            EXPECT_EQ(*back, in.data);
        }
    }
}

TEST(CompressRoundTrip, LevelsAboveNineSearchAsNine) {
    const auto input = TextLike(50000, 21);
    const auto nine = Compress(input, 9);
    for (std::uint16_t level : {10, 255, 65535}) EXPECT_EQ(Compress(input, level).stream, nine.stream) << level;
}

TEST(CompressRoundTrip, HarderLevelsAreNotLarger) {
    const auto input = TextLike(300000, 22);
    std::uint32_t previous = UINT32_MAX;
    for (std::uint16_t level : {1, 3, 6, 9}) {
        const auto r = Compress(input, level);
        EXPECT_LE(r.packed, previous) << level;
        previous = r.packed;
    }
    EXPECT_LT(previous, input.size() / 3);
}

TEST(CompressRoundTrip, StreamDependsOnTheInputAlone) {
    // The same short input after different earlier calls, and however the
    // handler cuts the reads, gives the same bytes.
    const auto input = TextLike(3000, 23);
    Compress(RandomBytes(65536, 24), 6);
    const auto afterRandom = Compress(input, 6);
    Compress(std::vector<std::uint8_t>(65536, 'e'), 6);
    const auto afterRun = Compress(input, 6);
    EXPECT_EQ(afterRandom.stream, afterRun.stream);

    const auto big = BinaryLike(400000, 25);
    const auto whole = Compress(big, 6);
    for (std::size_t chunk : {1000u, 4096u, 33333u}) {
        MemoryWindow window(big);
        window.maxChunk = chunk;
        EXPECT_EQ(RunCompress(window, 6, std::nullopt, big.size()).stream, whole.stream) << chunk;
    }
}

TEST(CompressRoundTrip, LargeInputsAcrossManySlides) {
    // About 100 slides of the window; each random piece comes back 31,000 bytes
    // later, so long matches reach far back across the slides.
    std::vector<std::uint8_t> input;
    input.reserve(3400000);
    for (std::uint32_t part = 0; input.size() < 3300000; ++part) {
        const auto random = RandomBytes(9000, part);
        const auto text = TextLike(22000, part);
        const auto binary = BinaryLike(20000 + part, part);
        for (const auto* piece : {&random, &text, &random, &binary}) input.insert(input.end(), piece->begin(), piece->end());
    }
    for (std::uint16_t level : {1, 6, 9}) {
        const auto r = Compress(input, level);
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_EQ(r.rc, 1);
        EXPECT_EQ(r.crc, ZlibCrc(input));
        const auto decoded = DecodeTokens(r.stream);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->data, input);
        unsigned farthest = 0;
        for (const auto& b : decoded->blocks)
            for (const auto& t : b.tokens) farthest = std::max(farthest, t.distance);
        EXPECT_LE(farthest, 32506u);
        EXPECT_GT(farthest, 30000u);
    }
}

}  // namespace
}  // namespace packtest
