// EXTRACTWITH beside EXTRACT: the same output, CRC, result and progress for
// members of every method the library expands, in states that earlier members
// used, on threads of their own; a short write stops it as it stops EXTRACT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "member_window.h"
#include "test_support/box_recorder.h"
#include "test_support/host_files.h"
#include "test_support/zip_layout.h"

namespace unpack_test {
namespace {

struct Member {
    std::string name;
    Bytes data;  // what the library reads, encryption header included
    MemberCall call;
};

struct Outcome {
    std::int16_t result = -1;
    std::uint32_t crc = 0;
    Bytes output;
    std::vector<unsigned> progress;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.crc == b.crc && a.output == b.output && a.progress == b.progress;
}

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "result " << o.result << ", crc " << o.crc << ", " << o.output.size() << " bytes, "
        << o.progress.size() << " progress reports";
}

Member Made(std::string name, const Bytes& plain, int level, const char* password = nullptr) {
    Member m{std::move(name), level < 0 ? plain : ZlibDeflate(plain, level), {}};
    m.call.method = level < 0 ? 0 : 8;
    m.call.cbUnpacked = static_cast<std::int32_t>(plain.size());
    if (password) {
        m.data = EncryptMember(m.data, password, Crc32Of(plain));
        m.call.flags = 1;
        m.call.password = password;
    }
    m.call.cbPacked = static_cast<std::int32_t>(m.data.size());
    return m;
}

// Zlib's members, and every member of the sample archives of the old methods.
std::vector<Member> Members() {
    std::vector<Member> members = {
        Made("empty", {}, 6),
        Made("stored", TextCorpus(100000), -1),
        Made("text at 1", TextCorpus(300000, 4), 1),
        Made("text at 9", TextCorpus(300000, 5), 9),
        Made("records", BinaryCorpus(200000), 6),
        Made("noise", RandomCorpus(70000), 6),
        Made("encrypted", TextCorpus(50000, 6), 6, "pass word"),
    };
    for (const char* file : {"cc_SHRUNK.ZIP", "sc_Zip.implode.zip", "cc_imploding-8Kdict-3trees.zip",
                             "sc_Zip.reduce1.zip", "sc_Zip.reduce4.zip", "sc_Zip.shrink.zip"}) {
        const Bytes archive = test_support::ReadFile(std::string(TARVO_ENGINE_DATA) + "/" + file);
        for (const auto& z : test_support::ReadZipMembers(archive)) {
            Member m{std::string(file) + ":" + z.name, test_support::MemberData(archive, z), {}};
            m.call.cbPacked = static_cast<std::int32_t>(z.packedSize);
            m.call.cbUnpacked = static_cast<std::int32_t>(z.unpackedSize);
            m.call.method = z.method;
            m.call.flags = z.flags;
            members.push_back(std::move(m));
        }
    }
    return members;
}

Outcome ByMessages(const Member& m) {
    MemberWindow window(m.data);
    const ExtractOutcome r = Extract(window, m.data.size(), m.call);
    return {r.result, r.crc, window.output, window.progress};
}

struct StreamSide {
    const Bytes* input = nullptr;
    std::size_t at = 0;
    std::size_t maxChunk = SIZE_MAX;
    long writesLeft = -1;  // the write after this many takes half its bytes
    Outcome outcome;
};

Outcome ByStream(VelunpackState* state, const Member& m, std::size_t maxChunk = SIZE_MAX, long shortWriteAt = -1,
                 bool decodeOnly = false) {
    StreamSide side{&m.data, 0, maxChunk, shortWriteAt, {}};
    VelunpackStream stream{};
    stream.context = &side;
    stream.read = [](void* c, std::uint8_t* buffer, std::int32_t count) {
        auto& s = *static_cast<StreamSide*>(c);
        const std::size_t n = std::min({static_cast<std::size_t>(count), s.input->size() - s.at, s.maxChunk});
        if (n) std::memcpy(buffer, s.input->data() + s.at, n);
        s.at += n;
        return static_cast<std::int32_t>(n);
    };
    if (!decodeOnly) {
        stream.write = [](void* c, const std::uint8_t* data, std::int32_t count) {
            auto& s = *static_cast<StreamSide*>(c);
            const std::int32_t taken = s.writesLeft-- == 0 ? count / 2 : count;
            s.outcome.output.insert(s.outcome.output.end(), data, data + taken);
            return taken;
        };
    }
    stream.progress = [](void* c, std::uint32_t percent) { static_cast<StreamSide*>(c)->outcome.progress.push_back(percent); };
    const MemberCall& call = m.call;
    side.outcome.result = EXTRACTWITH(state, &stream, call.cbPacked.value_or(static_cast<std::int32_t>(m.data.size())),
                                      call.cbUnpacked, &side.outcome.crc, call.method, call.flags, call.password);
    return side.outcome;
}

struct StateOwner {
    VelunpackState* state = NEWUNPACKSTATE();
    ~StateOwner() { FREEUNPACKSTATE(state); }
};

TEST(ExtractWith, EveryMemberComesOutAsFromExtract) {
    StateOwner owner;
    ASSERT_NE(owner.state, nullptr);
    // One state for all, in turn: what a member leaves behind does not reach the next.
    for (const Member& m : Members()) {
        const Outcome expected = ByMessages(m);
        EXPECT_EQ(expected.result, 0) << m.name;
        EXPECT_EQ(ByStream(owner.state, m), expected) << m.name;
        EXPECT_EQ(ByStream(owner.state, m, 700), expected) << m.name << ", short reads";
        Outcome decoded = ByStream(owner.state, m, SIZE_MAX, -1, true);
        EXPECT_EQ(decoded.crc, expected.crc) << m.name << ", decoded only";
        EXPECT_TRUE(decoded.output.empty());
    }
}

TEST(ExtractWith, AShortWriteStopsTheMemberAsInExtract) {
    StateOwner owner;
    Member m = Made("text", TextCorpus(200000, 8), 6);
    MemberWindow window(m.data);
    window.shortWriteAt = 2;
    const ExtractOutcome r = Extract(window, m.data.size(), m.call);
    const Outcome got = ByStream(owner.state, m, SIZE_MAX, 2);
    EXPECT_EQ(got.result, 50);
    EXPECT_EQ(got.result, r.result);
    EXPECT_EQ(got.output, window.output);
    EXPECT_EQ(got.progress, window.progress);
}

TEST(ExtractWith, ThreadsWithStatesOfTheirOwnGetWhatOneThreadGets) {
    const std::vector<Member> members = Members();
    std::vector<Outcome> expected;
    for (const Member& m : members) expected.push_back(ByMessages(m));
    constexpr std::size_t kThreads = 4;
    std::vector<std::vector<Outcome>> got(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            StateOwner owner;
            for (std::size_t k = 0; k < 2 * members.size(); ++k)
                got[t].push_back(ByStream(owner.state, members[(k + t) % members.size()]));
        });
    }
    // EXTRACT keeps working meanwhile, with its own state, on this thread.
    for (const Member& m : members) EXPECT_EQ(ByMessages(m), expected[&m - members.data()]) << m.name;
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < got[t].size(); ++k)
            EXPECT_EQ(got[t][k], expected[(k + t) % members.size()]) << members[(k + t) % members.size()].name;
}

TEST(ExtractWith, WithoutAStateNothingIsDoneAndNothingShown) {
    test_support::BoxRecorder boxes;
    VelunpackStream stream{};
    std::uint32_t crc = 7;
    EXPECT_EQ(EXTRACTWITH(nullptr, &stream, 0, 0, &crc, 0, 0, nullptr), 1);
    StateOwner owner;
    EXPECT_EQ(EXTRACTWITH(owner.state, nullptr, 0, 0, &crc, 0, 0, nullptr), 1);
    EXPECT_EQ(crc, 7u);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace unpack_test
