// The library's CRC-32 against the zlib peer's, both ways it computes it (tables,
// and folding where the processor can), over lengths around every step of the
// folding, unaligned starts and chained updates.
#include <gtest/gtest.h>

#include <zlib.h>

#include "crc32.h"
#include "pack_helpers.h"

namespace packtest {
namespace {

using Update = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

std::uint32_t Finish(Update update, const std::uint8_t* data, std::size_t length) {
    return ~update(velpack::kCrcPreset, data, length);
}

std::uint32_t Peer(const std::uint8_t* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
}

std::vector<std::pair<const char*, Update>> Ways() {
    std::vector<std::pair<const char*, Update>> ways = {{"tables", velpack::Crc32UpdateTables},
                                                        {"dispatch", velpack::Crc32Update}};
    if (velpack::Crc32FoldingAvailable()) ways.push_back({"folded", velpack::Crc32UpdateFolded});
    return ways;
}

TEST(Crc32, MatchesThePeerForEveryShortLengthAndStart) {
    const auto data = RandomBytes(1200, 91);
    for (const auto& [name, update] : Ways())
        for (std::size_t start = 0; start < 17; ++start)
            for (std::size_t length = 0; length + start <= 600; ++length)
                ASSERT_EQ(Finish(update, data.data() + start, length), Peer(data.data() + start, length))
                    << name << " start " << start << " length " << length;
}

TEST(Crc32, ChainedUpdatesOverLargeBuffersMatchThePeer) {
    const auto data = RandomBytes(300000, 92);
    for (const auto& [name, update] : Ways()) {
        // Pieces of awkward sizes, as reads of a handler that cuts them short.
        std::uint32_t reg = velpack::kCrcPreset;
        std::size_t at = 0;
        for (std::size_t piece : {1u, 63u, 64u, 65u, 127u, 4096u, 65536u, 100003u}) {
            reg = update(reg, data.data() + at, piece);
            at += piece;
        }
        reg = update(reg, data.data() + at, data.size() - at);
        EXPECT_EQ(~reg, Peer(data.data(), data.size())) << name;
        const std::vector<std::uint8_t> ones(70000, 0xFF);
        EXPECT_EQ(Finish(update, ones.data(), ones.size()), Peer(ones.data(), ones.size())) << name;
    }
}

}  // namespace
}  // namespace packtest
