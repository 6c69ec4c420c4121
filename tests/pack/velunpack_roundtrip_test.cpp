// Streams of COMPRESS expand again through our own decompression library, as
// the engine does when it tests or extracts a member of method 8.
#include <gtest/gtest.h>

#include "pack_helpers.h"

#if __has_include("velunpack/velunpack.h")
#include "velunpack/velunpack.h"
#else
extern "C" std::int16_t EXTRACT(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                                std::int32_t cbUnpacked, std::uint32_t* lpCrc, std::uint16_t wMethod,
                                std::uint16_t wFlags, std::uint16_t wReserved, const char* lpszPassword);
#endif

namespace packtest {
namespace {

TEST(VelunpackRoundTrip, EveryLevelExpandsToTheInputWithItsCrc) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, Bytes("a"), TextLike(150000, 91), BinaryLike(120000, 92), RandomBytes(70000, 93),
        std::vector<std::uint8_t>(100000, 'z')};
    for (const auto& input : inputs) {
        for (std::uint16_t level : {0, 1, 3, 6, 9}) {
            SCOPED_TRACE("size " + std::to_string(input.size()) + " level " + std::to_string(level));
            const auto packed = Compress(input, level);
            ASSERT_EQ(packed.rc, 1);
            MemoryWindow window(packed.stream);
            std::uint32_t crc = 0;
            char password[] = "";
            const std::int16_t rc = EXTRACT(&window, kInHandle, kOutHandle, static_cast<std::int32_t>(packed.packed),
                                            static_cast<std::int32_t>(input.size()), &crc, 8, 0, 1, password);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(crc, packed.crc);
            const auto it = window.output.find(kOutHandle);
            const std::vector<std::uint8_t> out = it == window.output.end() ? std::vector<std::uint8_t>{} : it->second;
            EXPECT_EQ(out, input);
        }
    }
}

}  // namespace
}  // namespace packtest
