// EXTRACT's contract: requests, results (whole, faults, 50, 1), CRC, progress, the busy flag,
// the missing-memory path, decryption and the output limit.
#include <gtest/gtest.h>

#include <vector>

#include "library_blocks.h"
#include "member_window.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"
#include "velunpack/velunpack.h"

namespace unpack_test {
namespace {

constexpr std::size_t kBlock = 30720;

class ExtractInterface : public ::testing::Test {
protected:
    test_support::BoxRecorder recorder_;
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

MemberCall StoredCall(std::size_t size) {
    MemberCall call;
    call.cbUnpacked = static_cast<std::int32_t>(size);
    return call;
}

TEST_F(ExtractInterface, ReportsVersion12) { EXPECT_EQ(UNZIPVERSION(), 12); }

TEST_F(ExtractInterface, StoredMemberIsCopiedInWholeBlocksWithCrcAndProgress) {
    const Bytes data = BinaryCorpus(2 * kBlock + 1000);
    MemberWindow w(data);
    const auto out = Extract(w, data.size(), StoredCall(data.size()));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.crc, Crc32Of(data));
    EXPECT_EQ(w.output, data);
    EXPECT_EQ(w.writeSizes, (std::vector<std::int32_t>{30720, 30720, 1000}));
    EXPECT_EQ(w.writeHandles, (std::vector<std::int32_t>{7, 7, 7}));
    ASSERT_EQ(w.reads.size(), 3u);
    EXPECT_EQ(w.reads[0].requested, 30720);
    EXPECT_EQ(w.reads[2].requested, 1000);
    EXPECT_EQ(w.progress, (std::vector<unsigned>{49, 98, 100}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExtractInterface, EmptyMemberReadsAndWritesNothing) {
    MemberWindow w;
    const auto out = Extract(w, 0, StoredCall(0));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.crc, 0u);
    EXPECT_TRUE(w.reads.empty());
    EXPECT_TRUE(w.writeHandles.empty());
    EXPECT_TRUE(w.progress.empty());
}

TEST_F(ExtractInterface, TestingWithoutOutputFileStillComputesCrcAndProgress) {
    const Bytes data = TextCorpus(kBlock + 10);
    for (std::int32_t hOut : {0, -1}) {
        MemberWindow w(data);
        MemberCall call = StoredCall(data.size());
        call.hOut = hOut;
        const auto out = Extract(w, data.size(), call);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.crc, Crc32Of(data));
        EXPECT_TRUE(w.writeHandles.empty());
        EXPECT_EQ(w.progress, (std::vector<unsigned>{99, 100}));
    }
}

TEST_F(ExtractInterface, OnlyTheLowByteOfTheMethodCounts) {
    const Bytes data = TextCorpus(5000);
    const Bytes packed = ZlibDeflate(data, 6);
    MemberWindow w(packed);
    MemberCall call = StoredCall(data.size());
    call.method = 0x0108;
    const auto out = Extract(w, packed.size(), call);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(w.output, data);
    EXPECT_EQ(out.crc, Crc32Of(data));
}

TEST_F(ExtractInterface, UnknownMethodsProduceNothing) {
    const Bytes data = TextCorpus(100);
    for (std::uint16_t method : {7, 98, 99, 255}) {
        MemberWindow w(data);
        MemberCall call = StoredCall(data.size());
        call.method = method;
        const auto out = Extract(w, data.size(), call);
        EXPECT_EQ(out.result, VELUNPACK_UNKNOWN_METHOD) << method;
        EXPECT_EQ(out.crc, 0u) << method;
        EXPECT_TRUE(w.output.empty()) << method;
        EXPECT_TRUE(w.progress.empty()) << method;
    }
}

TEST_F(ExtractInterface, ReadHandlerMayMoveToAnotherHandle) {
    const Bytes data = RandomCorpus(3 * kBlock);
    MemberWindow w(data);
    w.switchHandleAtRead = 1;
    w.switchedHandle = 99;
    const auto out = Extract(w, data.size(), StoredCall(data.size()));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(w.output, data);
    ASSERT_EQ(w.reads.size(), 3u);
    EXPECT_EQ(w.reads[0].handle, 5);
    EXPECT_EQ(w.reads[1].handle, 5);
    EXPECT_EQ(w.reads[2].handle, 99);
}

TEST_F(ExtractInterface, ShortReadsAreContinued) {
    const Bytes data = TextCorpus(40000);
    const Bytes packed = ZlibDeflate(data, 9);
    for (std::uint16_t method : {0, 8}) {
        const Bytes& in = method == 0 ? data : packed;
        MemberWindow w(in);
        w.maxReadChunk = 777;
        MemberCall call = StoredCall(data.size());
        call.method = method;
        const auto out = Extract(w, in.size(), call);
        EXPECT_EQ(w.output, data) << method;
        EXPECT_EQ(out.crc, Crc32Of(data)) << method;
    }
}

TEST_F(ExtractInterface, FailedReadEndsTheInputWithoutAskingAgain) {
    const Bytes data = TextCorpus(3 * kBlock);
    const Bytes packed = ZlibDeflate(data, 6);
    for (std::uint16_t method : {0, 8}) {
        const Bytes& in = method == 0 ? data : packed;
        MemberWindow w(in);
        w.maxReadChunk = 1000;
        w.failReadsFrom = 2;
        MemberCall call = StoredCall(data.size());
        call.method = method;
        const auto out = Extract(w, in.size(), call);
        // Stored data just stops; a deflate stream stops before its end.
        EXPECT_EQ(out.result, method == 0 ? VELUNPACK_SHORT_OUTPUT : VELUNPACK_DATA_ENDED) << method;
        EXPECT_EQ(w.reads.size(), 3u) << method;  // the cancelled prompt is not repeated
        EXPECT_NE(out.crc, Crc32Of(data)) << method;
        EXPECT_LE(w.output.size(), data.size()) << method;
    }
}

TEST_F(ExtractInterface, OverstatedReadCountNeverReachesPastTheBlock) {
    const Bytes data = TextCorpus(2 * kBlock);
    MemberWindow w(data);
    w.extraReadCount = 40000;
    const auto out = Extract(w, data.size(), StoredCall(data.size()));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.crc, Crc32Of(data));
}

TEST_F(ExtractInterface, ShortWriteGives50AndNoLaterData) {
    const Bytes data = BinaryCorpus(4 * kBlock);
    const Bytes packed = ZlibDeflate(data, 6);
    for (std::uint16_t method : {0, 8}) {
        const Bytes& in = method == 0 ? data : packed;
        MemberWindow w(in);
        w.shortWriteAt = 1;
        MemberCall call = StoredCall(data.size());
        call.method = method;
        const auto out = Extract(w, in.size(), call);
        EXPECT_EQ(out.result, 50) << method;
        EXPECT_EQ(w.writeSizes.size(), 2u) << method;  // nothing written after the short one
        EXPECT_EQ(w.progress.size(), 1u) << method;    // no progress for discarded data
        EXPECT_EQ(w.output.size(), kBlock + kBlock / 2) << method;
    }
    // The stored copy stops reading at once.
    MemberWindow w(data);
    w.shortWriteAt = 0;
    EXPECT_EQ(Extract(w, data.size(), StoredCall(data.size())).result, 50);
    EXPECT_EQ(w.reads.size(), 1u);
}

TEST_F(ExtractInterface, OutputStopsAtTheDeclaredSize) {
    const Bytes data = TextCorpus(100000);
    const Bytes packed = ZlibDeflate(data, 6);
    for (std::uint16_t method : {0, 8}) {
        for (std::size_t declared : {std::size_t{0}, std::size_t{1}, std::size_t{30720}, std::size_t{50000}}) {
            const Bytes& in = method == 0 ? data : packed;
            MemberWindow w(in);
            MemberCall call = StoredCall(declared);
            call.method = method;
            const auto out = Extract(w, in.size(), call);
            const Bytes expected(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(declared));
            EXPECT_EQ(out.result, VELUNPACK_LONG_OUTPUT);
            EXPECT_EQ(w.output, expected) << method << " " << declared;
            EXPECT_EQ(out.crc, Crc32Of(expected));
            for (unsigned p : w.progress) EXPECT_LE(p, 100u);
        }
    }
}

// Sizes of 4 GiB and more go as -1: the library then reads until the handler
// delivers nothing and takes no size to stop the output at (the caller's
// handlers bound both); the gauge is the caller's as well.
TEST_F(ExtractInterface, SizesBeyondTheInterfaceAreBoundedByTheHandlers) {
    const Bytes data = TextCorpus(3 * kBlock + 500);
    const Bytes packed = ZlibDeflate(data, 6);
    const Bytes encrypted = EncryptMember(data, "pw", Crc32Of(data));
    struct Case {
        const char* label;
        const Bytes& member;
        std::uint16_t method, flags;
    } cases[] = {{"stored", data, 0, 0}, {"deflated", packed, 8, 0}, {"encrypted", encrypted, 0, 1}};
    for (const auto& c : cases) {
        MemberWindow w(c.member);
        MemberCall call;
        call.cbPacked = -1;
        call.cbUnpacked = -1;
        call.method = c.method;
        call.flags = c.flags;
        call.password = "pw";
        const auto out = Extract(w, c.member.size(), call);
        EXPECT_EQ(out.result, 0) << c.label;
        EXPECT_EQ(w.output, data) << c.label;
        EXPECT_EQ(out.crc, Crc32Of(data)) << c.label;
        ASSERT_FALSE(w.reads.empty()) << c.label;
        for (const auto& r : w.reads) EXPECT_EQ(r.requested, 30720) << c.label << ": no size to shorten a request";
        EXPECT_EQ(w.inputTaken(), c.member.size()) << c.label;
        for (unsigned p : w.progress) EXPECT_EQ(p, 0u) << c.label;
    }
}

TEST_F(ExtractInterface, EncryptedStoredMemberGivesExactlyItsBytes) {
    const Bytes data = TextCorpus(kBlock + 5);  // the header sits in the first block only
    const std::uint32_t crc = Crc32Of(data);
    const Bytes member = EncryptMember(data, "secret", crc);
    ASSERT_EQ(member.size(), data.size() + 12);
    MemberWindow w(member);
    MemberCall call = StoredCall(data.size());
    call.flags = 1;
    call.password = "secret";
    auto out = Extract(w, member.size(), call);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(w.output, data);
    EXPECT_EQ(out.crc, crc);

    MemberWindow wrong(member);
    call.password = "Secret";
    out = Extract(wrong, member.size(), call);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(wrong.output.size(), data.size());
    EXPECT_NE(out.crc, crc);
}

TEST_F(ExtractInterface, EncryptionHeaderSplitOverShortReads) {
    const Bytes data = TextCorpus(500);
    const Bytes member = EncryptMember(ZlibDeflate(data, 6), "pw", Crc32Of(data));
    MemberWindow w(member);
    w.maxReadChunk = 5;
    MemberCall call = StoredCall(data.size());
    call.method = 8;
    call.flags = 1;
    call.password = "pw";
    const auto out = Extract(w, member.size(), call);
    EXPECT_EQ(w.output, data);
    EXPECT_EQ(out.crc, Crc32Of(data));
}

TEST_F(ExtractInterface, EncryptedMemberShorterThanItsHeaderIsDamaged) {
    const Bytes member(11, 0x55);
    for (std::int32_t packed : {0, 1, 11}) {
        MemberWindow w(member);
        MemberCall call = StoredCall(100);
        call.cbPacked = packed;
        call.flags = 1;
        call.password = "x";
        const auto out = Extract(w, member.size(), call);
        EXPECT_EQ(out.result, VELUNPACK_DATA_ENDED);
        EXPECT_EQ(out.crc, 0u);
        EXPECT_TRUE(w.output.empty());
        EXPECT_TRUE(w.reads.empty());
    }
    // Declared 12 or more but the data ends inside the header: nothing either.
    MemberWindow w(member);
    MemberCall call = StoredCall(100);
    call.cbPacked = 40;
    call.flags = 1;
    call.password = "x";
    const auto out = Extract(w, member.size(), call);
    EXPECT_EQ(out.result, VELUNPACK_SHORT_OUTPUT);
    EXPECT_EQ(out.crc, 0u);
    EXPECT_TRUE(w.output.empty());
}

TEST_F(ExtractInterface, SizesOf2GiBAndMoreAreUnsigned) {
    // The signed fields carry unsigned 32-bit sizes: a member declared 2 GiB or
    // larger is read (its data just ends early here), never taken as empty.
    const Bytes data = TextCorpus(5);
    for (std::uint32_t declared : {0x80000000u, 0x80000005u, 0xFFFFFFFFu}) {
        for (std::uint16_t flags : {0, 1}) {
            const Bytes member = flags ? EncryptMember(data, "pw", Crc32Of(data)) : data;
            MemberWindow w(member);
            MemberCall call = StoredCall(0);
            call.cbPacked = static_cast<std::int32_t>(declared);
            call.cbUnpacked = static_cast<std::int32_t>(declared);
            call.flags = flags;
            call.password = "pw";
            const auto out = Extract(w, member.size(), call);
            // -1 sets no bound: then the handler's end of the data is the member's.
            EXPECT_EQ(out.result, declared == 0xFFFFFFFFu ? VELUNPACK_DONE : VELUNPACK_SHORT_OUTPUT) << declared;
            EXPECT_EQ(w.output, data) << declared << " flags " << flags;
            EXPECT_EQ(out.crc, Crc32Of(data)) << declared;
            ASSERT_FALSE(w.reads.empty());
            EXPECT_EQ(w.reads[0].requested, 30720);
        }
    }
}

TEST_F(ExtractInterface, SecondCallWhileBusyIsRefused) {
    const Bytes data = TextCorpus(3 * kBlock);
    MemberWindow w(data);
    std::vector<std::int16_t> nested;
    w.duringRead = [&] {
        MemberWindow inner(Bytes(10, 1));
        std::uint32_t crc = 0x1234;
        nested.push_back(EXTRACT(&inner, 1, 2, 10, 10, &crc, 0, 0, 1, nullptr));
        EXPECT_EQ(crc, 0x1234u);
        EXPECT_TRUE(inner.reads.empty());
    };
    const auto out = Extract(w, data.size(), StoredCall(data.size()));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(w.output, data);  // the running call is not disturbed
    EXPECT_EQ(out.crc, Crc32Of(data));
    EXPECT_EQ(nested, (std::vector<std::int16_t>{1, 1, 1}));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "VELUNPACK is busy, try again later !");
    EXPECT_EQ(boxes[0].caption, "VelUnpack Ver 1.1");
    EXPECT_EQ(boxes[0].type & MB_ICON_MASK, MB_ICONERROR);
    // Not busy afterwards.
    MemberWindow again(data);
    EXPECT_EQ(Extract(again, data.size(), StoredCall(data.size())).result, 0);
}

TEST_F(ExtractInterface, MissingBlocksGiveNotEnoughMemory) {
    EXPECT_EQ(WEP(0), 1);
    MemberWindow w(Bytes(10, 1));
    const auto out = Extract(w, 10, StoredCall(10));
    velunpack::AllocateBlocks();
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(w.reads.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not enough memory !");
    EXPECT_EQ(boxes[0].caption, "VelUnpack Ver 1.1");
    EXPECT_EQ(boxes[0].owner, &w);
    MemberWindow again(Bytes(10, 1));
    EXPECT_EQ(Extract(again, 10, StoredCall(10)).result, 0);
}

}  // namespace
}  // namespace unpack_test
