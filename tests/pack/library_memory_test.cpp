// The library's blocks: allocated at load, freed by WEP; a missing block makes
// COMPRESS refuse with the memory message instead of touching anything.
#include <gtest/gtest.h>

#include "memory_blocks.h"
#include "pack_helpers.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"
#include "velpack/velpack.h"

namespace packtest {
namespace {

class LibraryMemory : public ::testing::Test {
protected:
    void TearDown() override {
        velpack::SimulateAllocationFailure(false);
        velpack::AllocateBlocks();
    }
    test_support::BoxRecorder recorder_;
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

TEST_F(LibraryMemory, BlocksExistAfterLoad) { EXPECT_TRUE(velpack::BlocksReady()); }

TEST_F(LibraryMemory, FailedAllocationRefusesEveryCall) {
    velpack::FreeBlocks();
    velpack::SimulateAllocationFailure(true);
    EXPECT_FALSE(velpack::AllocateBlocks());
    MemoryWindow window(TextLike(1000, 1));
    const auto r = RunCompress(window, 6, std::nullopt, 1000);
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(window.requests.empty()) << "nothing is read or written";
    EXPECT_EQ(r.attr, 0x1234) << "the caller's words are left alone";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not enought memory !");
    EXPECT_EQ(boxes[0].caption, "VelPack Ver 1.1");
    EXPECT_EQ(boxes[0].type & MB_ICON_MASK, MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, static_cast<HWND>(&window));
}

TEST_F(LibraryMemory, WepFreesTheBlocks) {
    EXPECT_EQ(WEP(0), 1);
    EXPECT_FALSE(velpack::BlocksReady());
    EXPECT_EQ(Compress(TextLike(100, 2), 6).rc, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(WEP(0), 1) << "a second exit frees nothing twice";
    ASSERT_TRUE(velpack::AllocateBlocks());
    const auto input = TextLike(5000, 3);
    const auto r = Compress(input, 6);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(ZlibInflateRaw(r.stream), input);
}

TEST_F(LibraryMemory, WepDuringACallWaitsForItsEnd) {
    const auto input = TextLike(200000, 4);
    MemoryWindow window(input);
    bool sent = false;
    window.onProgress = [&] {
        if (!sent) {
            EXPECT_EQ(WEP(0), 1);
        }
        sent = true;
        EXPECT_TRUE(velpack::BlocksReady()) << "still in use";
    };
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(ZlibInflateRaw(r.stream), input);
    EXPECT_FALSE(velpack::BlocksReady());
}

}  // namespace
}  // namespace packtest
