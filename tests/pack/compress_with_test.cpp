// COMPRESSWITH beside COMPRESS: the same stream, CRC, size, text flag and
// progress for every member, whatever was compressed before and whichever
// thread compresses it; no message, no busy flag of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "pack_helpers.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"
#include "velpack/velpack.h"

namespace packtest {
namespace {

struct StreamRun {
    explicit StreamRun(std::vector<std::uint8_t> bytes) : input(std::move(bytes)) {}
    std::vector<std::uint8_t> input;
    std::size_t at = 0;
    std::size_t maxChunk = SIZE_MAX;
    std::vector<std::uint8_t> stream;
    std::vector<unsigned> progress;
    std::function<void()> onRead;
};

VelpackStream StreamOf(StreamRun& run) {
    VelpackStream s{};
    s.context = &run;
    s.read = [](void* c, std::uint8_t* buffer, std::int32_t count) {
        auto& r = *static_cast<StreamRun*>(c);
        if (r.onRead) r.onRead();
        const std::size_t n = std::min({static_cast<std::size_t>(count), r.input.size() - r.at, r.maxChunk});
        if (n) std::memcpy(buffer, r.input.data() + r.at, n);
        r.at += n;
        return static_cast<std::int32_t>(n);
    };
    s.write = [](void* c, const std::uint8_t* data, std::int32_t count) {
        auto& r = *static_cast<StreamRun*>(c);
        r.stream.insert(r.stream.end(), data, data + count);
    };
    s.progress = [](void* c, std::uint32_t percent) { static_cast<StreamRun*>(c)->progress.push_back(percent); };
    return s;
}

CompressResult RunWith(VelpackState* state, StreamRun& run, std::uint16_t level) {
    const VelpackStream stream = StreamOf(run);
    CompressResult r;
    r.rc = COMPRESSWITH(state, &stream, &r.crc, &r.packed, static_cast<std::int32_t>(run.input.size()), &r.attr,
                        level);
    r.stream = run.stream;
    return r;
}

struct StateOwner {
    VelpackState* state = NEWPACKSTATE();
    ~StateOwner() { FREEPACKSTATE(state); }
};

void ExpectSame(const CompressResult& a, const CompressResult& b) {
    EXPECT_EQ(a.rc, b.rc);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.packed, b.packed);
    EXPECT_EQ(a.attr, b.attr);
    EXPECT_TRUE(a.stream == b.stream) << "streams of " << a.stream.size() << " and " << b.stream.size() << " bytes";
}

std::vector<std::vector<std::uint8_t>> Inputs() {
    std::vector<std::uint8_t> runs(300000, 'a');
    for (std::size_t i = 0; i < runs.size(); i += 777) runs[i] = 'b';
    return {{}, Bytes("x"), TextLike(5000, 1), RandomBytes(200000, 2), TextLike(1 << 20, 3), BinaryLike(400000, 4),
            runs};
}

TEST(CompressWith, EveryMemberComesOutAsFromCompress) {
    StateOwner owner;
    ASSERT_NE(owner.state, nullptr);
    for (std::uint16_t level : {1, 3, 6, 9}) {
        for (const auto& input : Inputs()) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << input.size() << " bytes");
            MemoryWindow window(input);
            const CompressResult expected = RunCompress(window, level, std::nullopt, input.size());
            StreamRun run{input};
            ExpectSame(RunWith(owner.state, run, level), expected);
            EXPECT_EQ(run.progress, window.progress);
        }
    }
}

TEST(CompressWith, ReadsOfAnySizeGiveTheSameStream) {
    StateOwner owner;
    const auto input = TextLike(300000, 9);
    const CompressResult expected = Compress(input, 6);
    for (std::size_t chunk : {1u, 1000u, 32768u, 65537u}) {
        StreamRun run{input};
        run.maxChunk = chunk;
        ExpectSame(RunWith(owner.state, run, 6), expected);
    }
}

// What a state compressed before, or what COMPRESS compressed before, leaves no trace.
TEST(CompressWith, EarlierMembersLeaveNoTrace) {
    const auto first = TextLike(400000, 5), second = TextLike(300000, 6);
    Compress(first, 9);
    const CompressResult afterCompress = Compress(second, 9);
    StateOwner fresh, used;
    StreamRun warm{first};
    RunWith(used.state, warm, 9);
    StreamRun a{second}, b{second};
    ExpectSame(RunWith(fresh.state, a, 9), afterCompress);
    ExpectSame(RunWith(used.state, b, 9), afterCompress);
}

TEST(CompressWith, ThreadsWithStatesOfTheirOwnGetWhatOneThreadGets) {
    const auto inputs = Inputs();
    std::vector<CompressResult> expected;
    for (const auto& input : inputs) expected.push_back(Compress(input, 6));
    constexpr int kThreads = 4;
    std::vector<std::vector<CompressResult>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            StateOwner owner;
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    StreamRun run{inputs[(i + static_cast<std::size_t>(t)) % inputs.size()]};
                    got[t].push_back(RunWith(owner.state, run, 6));
                }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < got[t].size(); ++k)
            ExpectSame(got[t][k], expected[(k % inputs.size() + static_cast<std::size_t>(t)) % inputs.size()]);
}

// COMPRESS keeps its busy flag for its own callers; COMPRESSWITH needs none,
// and shows nothing, not even without a state.
TEST(CompressWith, NeitherEntryKeepsTheOtherBusy) {
    test_support::BoxRecorder boxes;
    EXPECT_EQ(COMPRESSWITH(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 6), 0);
    const auto input = TextLike(100000, 7);
    StateOwner owner;
    // COMPRESS from inside a COMPRESSWITH call, and COMPRESSWITH from inside a COMPRESS call.
    StreamRun outer{input};
    CompressResult inner;
    outer.onRead = [&] {
        if (inner.rc == -1) inner = Compress(input, 3);
    };
    RunWith(owner.state, outer, 6);
    ExpectSame(inner, Compress(input, 3));
    MemoryWindow window(input);
    CompressResult nested;
    window.onProgress = [&] {
        if (nested.rc != -1) return;
        StateOwner other;
        StreamRun run{input};
        nested = RunWith(other.state, run, 3);
    };
    RunCompress(window, 6, std::nullopt, input.size());
    ExpectSame(nested, Compress(input, 3));
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace packtest
