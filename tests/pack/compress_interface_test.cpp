// COMPRESS as the engine sees it: results, the message protocol (reads, writes,
// progress), the busy guard, the text flag and the export surface.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pack_helpers.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"
#include "velpack/velpack.h"

namespace packtest {
namespace {

TEST(CompressInterface, VersionIsTwelve) { EXPECT_EQ(ZIPVERSION(), 12); }

TEST(CompressInterface, ExportsOnlyTheEntryPoints) {
    void* lib = dlopen(VELPACK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* entry : {"COMPRESS", "ZIPVERSION", "WEP", "NEWPACKSTATE", "FREEPACKSTATE", "COMPRESSWITH"})
        EXPECT_NE(dlsym(lib, entry), nullptr) << entry;
    EXPECT_EQ(dlsym(lib, "_ZN7velpack14AllocateBlocksEv"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN6zipcrc6UpdateEjPKhm"), nullptr);
    dlclose(lib);
}

TEST(CompressInterface, EmptyInputIsOneEmptyFixedBlock) {
    MemoryWindow window({});
    const auto r = RunCompress(window, 6, std::nullopt, 0);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.stream, (std::vector<std::uint8_t>{0x03, 0x00}));
    EXPECT_EQ(r.packed, 2u);
    EXPECT_EQ(r.attr, 1);
    EXPECT_EQ(r.crc, 0u);
    EXPECT_TRUE(window.progress.empty());
    ASSERT_EQ(window.writeSizes.size(), 1u);
    EXPECT_EQ(window.output.count(kOutHandle), 1u);
}

TEST(CompressInterface, ReadsAskForTheWholeWindowFirstThenTheFreePart) {
    const auto input = RandomBytes(200000, 3);
    MemoryWindow window(input);
    RunCompress(window, 1, std::nullopt, input.size());
    std::vector<Request> reads;
    for (const auto& q : window.requests)
        if (q.msg == UM_READBLOCK) reads.push_back(q);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0].cbRequested, 65536);
    EXPECT_EQ(reads[0].bufferOffset, 0u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].hFile, kInHandle);
        // Up to the read that ran short, each follows a slide and asks for a free half.
        if (i > 0 && i + 1 < reads.size()) {
            EXPECT_EQ(reads[i].cbRequested, 32768);
        }
        EXPECT_LE(reads[i].cbRequested, 65536);
        EXPECT_EQ(reads[i].bufferOffset + static_cast<std::uint64_t>(reads[i].cbRequested), 65536u)
            << "reads fill up to the window's end";
    }
}

TEST(CompressInterface, ProgressFollowsEachDeliveringRead) {
    const auto input = TextLike(300000, 8);
    MemoryWindow window(input);
    window.maxChunk = 40000;
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    ASSERT_EQ(r.rc, 1);
    // Every read that delivered data is followed by exactly one progress message.
    std::size_t delivering = 0;
    for (std::size_t i = 0; i + 1 < window.requests.size(); ++i)
        if (window.requests[i].msg == UM_READBLOCK && window.requests[i + 1].msg == UM_PROGRESS) ++delivering;
    EXPECT_EQ(delivering, window.progress.size());
    std::size_t reads = 0;
    for (const auto& q : window.requests) reads += q.msg == UM_READBLOCK;
    EXPECT_EQ(delivering + 1, reads) << "only the read that found the end goes without progress";
    EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
    EXPECT_EQ(window.progress.front(), 40000u * 100 / 300000);
    EXPECT_EQ(window.progress.back(), 100u);
}

TEST(CompressInterface, ProgressStaysInRangeForOddSizes) {
    const auto input = TextLike(100000, 9);
    struct Case {
        std::int64_t cbUnpacked;
        unsigned last;
    } cases[] = {
        {0, 100},                      // no size: no division by zero
        {50000, 100},                  // the file grew: capped
        {0xC0000000LL, 0},             // 3 GB: a ZIP size, not a negative number
        {0xFFFFFFFFLL, 0},
    };
    for (const auto& c : cases) {
        MemoryWindow window(input);
        const auto r = RunCompress(window, 1, static_cast<std::int32_t>(static_cast<std::uint32_t>(c.cbUnpacked)),
                                   input.size());
        ASSERT_EQ(r.rc, 1);
        ASSERT_FALSE(window.progress.empty());
        for (unsigned p : window.progress) EXPECT_LE(p, 100u) << c.cbUnpacked;
        EXPECT_EQ(window.progress.back(), c.last) << c.cbUnpacked;
    }
}

TEST(CompressInterface, WritesCarry1024BytesButTheLast) {
    const auto input = RandomBytes(50000, 4);
    MemoryWindow window(input);
    const auto r = RunCompress(window, 9, std::nullopt, input.size());
    ASSERT_GE(window.writeSizes.size(), 3u);
    for (std::size_t i = 0; i + 1 < window.writeSizes.size(); ++i) EXPECT_EQ(window.writeSizes[i], 1024);
    EXPECT_GT(window.writeSizes.back(), 0);
    EXPECT_LE(window.writeSizes.back(), 1024);
    EXPECT_EQ(window.bytesWritten, r.packed);
    EXPECT_EQ(r.stream.size(), r.packed);
}

TEST(CompressInterface, WriteHandlerMayMoveTheOutputToAnotherHandle) {
    const auto input = RandomBytes(20000, 5);
    MemoryWindow window(input);
    window.switchAfterWrites = 2;
    window.newHandle = 0x12345;  // wider than 16 bits: must be taken whole
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    ASSERT_EQ(r.rc, 1);
    ASSERT_EQ(window.output.size(), 2u);
    EXPECT_EQ(window.output[kOutHandle].size(), 2048u);
    EXPECT_EQ(window.output[kOutHandle].size() + window.output[0x12345].size(), r.packed);
    int writes = 0;
    for (const auto& q : window.requests) {
        if (q.msg != UM_WRITEBLOCK) continue;
        EXPECT_EQ(q.hFile, writes < 2 ? kOutHandle : 0x12345) << "write " << writes;
        ++writes;
    }
    const auto back = ZlibInflateRaw(r.stream);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, input);
}

TEST(CompressInterface, FailedReadEndsTheInputAndKeepsWhatWasRead) {
    const auto input = TextLike(100000, 6);
    MemoryWindow window(input);
    window.maxChunk = 30000;
    window.failAfterReads = 2;
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    EXPECT_EQ(r.rc, 1);
    const std::vector<std::uint8_t> read(input.begin(), input.begin() + 60000);
    const auto back = ZlibInflateRaw(r.stream);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, read);
    EXPECT_EQ(r.crc, ZlibCrc(read));
    EXPECT_EQ(r.packed, r.stream.size());
}

TEST(CompressInterface, HandlerClaimingMoreThanAskedIsHeldToTheRequest) {
    const auto input = TextLike(150000, 16);
    MemoryWindow window(input);
    window.overDeliver = 100000;
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    ASSERT_EQ(r.rc, 1);
    // What the handler did deliver comes through; its false claims never count
    // for more than the free room asked for (65,536 + 3 x 32,768 here).
    const auto back = ZlibInflateRaw(r.stream);
    ASSERT_TRUE(back);
    ASSERT_GE(back->size(), input.size());
    EXPECT_LE(back->size(), 65536u + 3 * 32768u);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), back->begin()));
}

TEST(CompressInterface, SecondCallWhileBusyIsRefused) {
    test_support::BoxRecorder boxes;
    const auto input = TextLike(100000, 7);
    MemoryWindow window(input);
    std::int16_t inner = -1;
    HWND innerWindow = nullptr;
    window.onProgress = [&] {
        if (inner != -1) return;
        MemoryWindow other(input);
        innerWindow = &other;
        std::uint32_t crc = 0, packed = 0;
        std::uint16_t attr = 0;
        inner = COMPRESS(&other, 1, 2, &crc, &packed, 100, &attr, 6);
        EXPECT_TRUE(other.requests.empty());
    };
    const auto r = RunCompress(window, 6, std::nullopt, input.size());
    EXPECT_EQ(inner, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "VELPACK is busy, try again later !");
    EXPECT_EQ(boxes.boxes[0].caption, "VelPack Ver 1.1");
    EXPECT_EQ(boxes.boxes[0].type & MB_ICON_MASK, MB_ICONERROR);
    EXPECT_EQ(boxes.boxes[0].owner, innerWindow) << "the box belongs to the refused caller's window";
    // The outer call is unharmed, and the library is free again afterwards.
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(ZlibInflateRaw(r.stream), input);
    EXPECT_EQ(Compress(input, 6).rc, 1);
}

TEST(CompressInterface, TextFlagJudgesTheFirstBlock) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        std::uint16_t attr;
    } cases[] = {
        {"empty", {}, 1},
        {"zeros", std::vector<std::uint8_t>(5000, 0), 0},
        {"letters", Bytes(std::string(3000, 'q') + "abcdefghijklmnopqrstuvwxyz"), 1},
        {"text", TextLike(20000, 1), 1},
        {"random", RandomBytes(20000, 2), 0},
        // A third of control bytes is too much for text.
        {"mostly text", [] {
             auto v = TextLike(10000, 3);
             for (std::size_t i = 0; i < v.size(); i += 3) v[i] = static_cast<std::uint8_t>(1 + i % 5);
             return v;
         }(), 0},
        // The judgement is the first block's: binary after plenty of text changes nothing.
        {"text then binary", [] {
             auto v = TextLike(400000, 4);
             auto b = RandomBytes(200000, 5);
             v.insert(v.end(), b.begin(), b.end());
             return v;
         }(), 1},
    };
    for (const auto& c : cases) {
        for (std::uint16_t level : {0, 1, 9}) {
            const auto r = Compress(c.input, level);
            EXPECT_EQ(r.attr, c.attr) << c.name << " level " << level;
        }
    }
}

TEST(CompressInterface, NoWindowMeansEmptyInput) {
    std::uint32_t crc = 1, packed = 0;
    std::uint16_t attr = 0;
    EXPECT_EQ(COMPRESS(nullptr, 1, 2, &crc, &packed, 0, &attr, 6), 1);
    EXPECT_EQ(packed, 2u);
    EXPECT_EQ(crc, 0u);
}

}  // namespace
}  // namespace packtest
