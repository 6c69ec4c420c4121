// More than 512 MB of compressed output (2^32 bits): the packed size reported
// must still equal the bytes written.
#include <gtest/gtest.h>

#include "pack_helpers.h"

namespace packtest {
namespace {

TEST(HugeOutput, PackedSizeBeyond512MegabytesIsExact) {
    constexpr std::uint64_t kInput = 530ull << 20;
    MemoryWindow window({});
    window.keepOutput = false;
    std::uint64_t produced = 0;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    window.generator = [&](std::uint8_t* buffer, std::size_t want) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, kInput - produced));
        for (std::size_t i = 0; i < n; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            buffer[i] = static_cast<std::uint8_t>(state >> 32);
        }
        produced += n;
        return n;
    };
    const auto r = RunCompress(window, 0, static_cast<std::int32_t>(kInput), 0);
    ASSERT_EQ(r.rc, 1);
    ASSERT_GT(window.bytesWritten, 512ull << 20);
    EXPECT_EQ(r.packed, static_cast<std::uint32_t>(window.bytesWritten));
    EXPECT_EQ(window.progress.back(), 100u);
}

}  // namespace
}  // namespace packtest
