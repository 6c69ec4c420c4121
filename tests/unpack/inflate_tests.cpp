// Inflate on streams from zlib (every level and strategy) and on hand-made
// streams: the edge cases of the format and every kind of damage, each of which
// must end with a status and never produce a byte from outside the entry.
#include <gtest/gtest.h>

#include <string>

#include "call_state.h"
#include "deflate_writer.h"
#include "member_io.h"
#include "member_window.h"

namespace unpack_test {
namespace {

using velunpack::kDecodeBadData;
using velunpack::kDecodeInputEnded;
using velunpack::kDecodeOk;
using velunpack::kDecodeOutputLimit;

struct InflateRun {
    int status;
    Bytes output;
};

// Runs the decoder itself (EXTRACT does not pass its status on): deflate, or
// deflate64 with `wide`.
InflateRun RunInflate(const Bytes& stream, std::size_t declared, bool wide = false) {
    MemberWindow w(stream);
    velunpack::BeginMember(&w, 1, 2, static_cast<std::int32_t>(stream.size()), static_cast<std::int32_t>(declared),
                           false, nullptr);
    const int status = wide ? velunpack::Inflate64() : velunpack::Inflate();
    velunpack::FlushOutput();
    velunpack::EndMember();
    return {status, w.output};
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ZlibCase {
    const char* name;
    int level;
    int strategy;
};

void PrintTo(const ZlibCase& c, std::ostream* os) { *os << c.name; }

class ZlibStreams : public ::testing::TestWithParam<ZlibCase> {};

TEST_P(ZlibStreams, ExpandExactlyOnEveryCorpus) {
    const auto& c = GetParam();
    const Bytes corpora[] = {TextCorpus(150000), BinaryCorpus(120000), RandomCorpus(70000),
                             Bytes(100000, 'z'), Bytes{}};
    for (const Bytes& data : corpora) {
        const Bytes packed = ZlibDeflate(data, c.level, c.strategy, 9);
        MemberWindow w(packed);
        MemberCall call;
        call.method = 8;
        call.cbUnpacked = static_cast<std::int32_t>(data.size());
        const auto out = Extract(w, packed.size(), call);
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(w.output == data) << c.name << " size " << data.size();
        EXPECT_EQ(out.crc, Crc32Of(data)) << c.name;
        EXPECT_EQ(w.inputTaken(), packed.size());
    }
}

constexpr int kDefault = 0, kFiltered = 1, kHuffmanOnly = 2, kRle = 3, kFixed = 4;
INSTANTIATE_TEST_SUITE_P(
    Levels, ZlibStreams,
    ::testing::Values(ZlibCase{"level0_stored", 0, kDefault}, ZlibCase{"level1", 1, kDefault},
                      ZlibCase{"level2", 2, kDefault}, ZlibCase{"level3", 3, kDefault},
                      ZlibCase{"level4", 4, kDefault}, ZlibCase{"level5", 5, kDefault},
                      ZlibCase{"level6", 6, kDefault}, ZlibCase{"level7", 7, kDefault},
                      ZlibCase{"level8", 8, kDefault}, ZlibCase{"level9", 9, kDefault},
                      ZlibCase{"filtered", 6, kFiltered}, ZlibCase{"huffman_only", 6, kHuffmanOnly},
                      ZlibCase{"rle", 6, kRle}, ZlibCase{"fixed", 6, kFixed}, ZlibCase{"fixed9", 9, kFixed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InflateEdges, StoredBlockOfLengthZeroIsFollowedByTheNext) {
    DeflateWriter w;
    w.Stored(false, {});
    w.Stored(true, {'o', 'k'});
    const auto run = RunInflate(w.Finish(), 2);
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_EQ(run.output, (Bytes{'o', 'k'}));
}

TEST(InflateEdges, DistanceOneLength258RepeatsTheLastByte) {
    DeflateWriter w;
    w.BlockHeader(true, 1);
    w.FixedSymbol('q');
    w.FixedLongestMatch(1);
    w.FixedSymbol(256);
    const auto run = RunInflate(w.Finish(), 259);
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_EQ(run.output, Bytes(259, 'q'));
}

TEST(InflateEdges, MatchAcrossTheWindowEndContinuesAtItsStart) {
    // 32,765 stored bytes, then matches that straddle position 32,768 both as
    // source and as destination.
    const Bytes head = TextCorpus(32765);
    DeflateWriter w;
    w.Stored(false, head);
    w.BlockHeader(false, 1);
    w.FixedShortMatch(10, 4);
    w.FixedLongestMatch(3);
    w.FixedSymbol(256);
    // A second pass of the window: the source wraps behind the write position.
    const Bytes more = RandomCorpus(32700, 9);
    w.Stored(false, more);
    w.BlockHeader(true, 1);
    w.FixedLongestMatch(4);
    w.FixedSymbol(256);
    Bytes expected = head;
    for (int i = 0; i < 10; ++i) expected.push_back(expected[expected.size() - 4]);
    for (int i = 0; i < 258; ++i) expected.push_back(expected[expected.size() - 3]);
    expected.insert(expected.end(), more.begin(), more.end());
    for (int i = 0; i < 258; ++i) expected.push_back(expected[expected.size() - 4]);
    const auto run = RunInflate(w.Finish(), expected.size());
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_TRUE(run.output == expected);
}

TEST(InflateEdges, LongDistanceIntoThePreviousWindow) {
    // zlib's matches at distances near 32,768 read the part of the window that
    // lies behind the write position.
    Bytes data = RandomCorpus(32768, 4);
    const Bytes again(data.begin(), data.end());
    data.insert(data.end(), again.begin(), again.end());
    data.insert(data.end(), again.begin(), again.begin() + 5000);
    const auto run = RunInflate(ZlibDeflate(data, 9), data.size());
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_TRUE(run.output == data);
}

TEST(InflateEdges, SingleDistanceCodeOfOneBitDecodes) {
    std::vector<std::uint8_t> lit(257, 0);
    lit['a'] = 1;
    lit[256] = 2;
    lit.push_back(2);  // symbol 257: length 3
    DeflateWriter w;
    w.DynamicHeader(true, lit, {1});
    const auto codes = DeflateWriter::CanonicalCodes(lit);
    w.Code(codes['a'], 1);
    w.Code(codes[257], 2);
    w.Code(0, 1);  // distance symbol 0: distance 1
    w.Code(codes[256], 2);
    const auto run = RunInflate(w.Finish(), 4);
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_EQ(run.output, Bytes(4, 'a'));
}

TEST(InflateEdges, LiteralOnlyBlockWithoutDistanceCodesDecodes) {
    // RFC 1951 allows a block of literals to have no distance code at all.
    std::vector<std::uint8_t> lit(257, 0);
    lit['x'] = 1;
    lit[256] = 1;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {0});
    const auto codes = DeflateWriter::CanonicalCodes(lit);
    w.Code(codes['x'], 1);
    w.Code(codes['x'], 1);
    w.Code(codes[256], 1);
    const auto run = RunInflate(w.Finish(), 2);
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_EQ(run.output, (Bytes{'x', 'x'}));
}

TEST(InflateEdges, LongOutputsKeepTheirHistoryAndGoOutInWholeBlocks) {
    // Far more output than the decoder holds at once: matches 32,768 bytes back
    // reach across every point where it moves its window, stored blocks run across
    // them too, and the output arrives in whole blocks but for the last.
    Bytes repeats;
    const Bytes chunk = RandomCorpus(32768, 11);
    for (int i = 0; i < 25; ++i) repeats.insert(repeats.end(), chunk.begin(), chunk.end());
    const struct {
        const char* name;
        Bytes data;
        int level;
    } cases[] = {{"repeats_at_the_window_size", repeats, 9},
                 {"text", TextCorpus(700000, 5), 6},
                 {"stored", RandomCorpus(600000, 6), 0}};
    for (const auto& c : cases) {
        const Bytes packed = ZlibDeflate(c.data, c.level);
        MemberWindow w(packed);
        MemberCall call;
        call.method = 8;
        call.cbUnpacked = static_cast<std::int32_t>(c.data.size());
        const auto out = Extract(w, packed.size(), call);
        EXPECT_EQ(out.result, 0) << c.name;
        EXPECT_TRUE(w.output == c.data) << c.name;
        EXPECT_EQ(out.crc, Crc32Of(c.data)) << c.name;
        ASSERT_FALSE(w.writeSizes.empty());
        for (std::size_t i = 0; i + 1 < w.writeSizes.size(); ++i) EXPECT_EQ(w.writeSizes[i], 30720) << c.name << " " << i;
        EXPECT_EQ(w.writeSizes.back(), static_cast<std::int32_t>((c.data.size() - 1) % 30720 + 1)) << c.name;
    }
}

TEST(InflateEdges, CodesOfEveryLengthUpToFifteenBits) {
    // Complete code sets with one code of each length 1..14 and two of 15 bits:
    // the long ones need the decoder's second-level tables.
    std::vector<std::uint8_t> lit(286, 0);
    const unsigned litSymbols[16] = {'e', 't', 'a', 256, 'o', 'i', 257, 'n', 's', 'h', 'r', 'd', 'l', 284, 'u', 285};
    for (unsigned i = 0; i < 16; ++i) lit[litSymbols[i]] = static_cast<std::uint8_t>(std::min(i + 1, 15u));
    std::vector<std::uint8_t> dist(30, 0);
    const unsigned distSymbols[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 1};
    for (unsigned i = 0; i < 16; ++i) dist[distSymbols[i]] = static_cast<std::uint8_t>(std::min(i + 1, 15u));
    const auto litCodes = DeflateWriter::CanonicalCodes(lit);
    const auto distCodes = DeflateWriter::CanonicalCodes(dist);

    struct Match {
        unsigned lengthSymbol, lengthExtra, lengthExtraBits, length;
        unsigned distSymbol, distExtra, distExtraBits, distance;
    };
    const Match matches[] = {
        {285, 0, 0, 258, 0, 0, 0, 1},     // 15-bit length code, 15-bit distance code
        {284, 3, 5, 230, 1, 0, 0, 2},     // 14-bit length code with extra bits, the other 15-bit distance
        {257, 0, 0, 3, 4, 0, 1, 5},       // a 2-bit distance code with one extra bit
        {257, 0, 0, 3, 16, 100, 7, 357},  // a 14-bit distance code with seven extra bits
    };
    DeflateWriter w;
    w.DynamicHeader(true, lit, dist);
    Bytes expected;
    // Many rounds, so the decoder's fast loop sees them as well as its careful steps.
    for (int round = 0; round < 300; ++round) {
        for (unsigned s : litSymbols)
            if (s < 256) {
                w.Code(litCodes[s], lit[s]);
                expected.push_back(static_cast<std::uint8_t>(s));
            }
        for (const Match& m : matches) {
            w.Code(litCodes[m.lengthSymbol], lit[m.lengthSymbol]);
            w.Bits(m.lengthExtra, m.lengthExtraBits);
            w.Code(distCodes[m.distSymbol], dist[m.distSymbol]);
            w.Bits(m.distExtra, m.distExtraBits);
            for (unsigned i = 0; i < m.length; ++i) expected.push_back(expected[expected.size() - m.distance]);
        }
    }
    w.Code(litCodes[256], lit[256]);
    const auto run = RunInflate(w.Finish(), expected.size());
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_TRUE(run.output == expected);
}

TEST(Deflate64, LongestMatchesAndFarthestDistances) {
    // Length symbol 285 with its 16 extra bits (up to 65,538 bytes) and distance
    // symbols 30 and 31 (up to 65,536 back), which deflate does not have.
    const Bytes head = RandomCorpus(65000, 21);
    DeflateWriter w;
    w.Stored(false, head);
    w.BlockHeader(true, 1);
    w.FixedSymbol(264);                       // length 10
    w.FixedDistance(31);                      // 49,153 + extra
    w.Bits(65000 - 49153, 14);                // distance 65,000: back to the first byte
    w.FixedSymbol(264);
    w.FixedDistance(30);                      // 32,769 + 0
    w.Bits(0, 14);
    w.FixedSymbol(285);                       // 3 + 65,535 = 65,538 bytes at distance 1
    w.Bits(65535, 16);
    w.FixedDistance(0);
    w.FixedSymbol(285);                       // 3 + 0
    w.Bits(0, 16);
    w.FixedDistance(3);                       // distance 4
    w.FixedSymbol(256);
    Bytes expected = head;
    auto copy = [&](std::size_t length, std::size_t distance) {
        for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    };
    copy(10, 65000);
    copy(10, 32769);
    copy(65538, 1);
    copy(3, 4);
    const Bytes stream = w.Finish();
    const auto run = RunInflate(stream, expected.size(), true);
    EXPECT_EQ(run.status, kDecodeOk);
    EXPECT_TRUE(run.output == expected);
    // Plain deflate knows no distance symbol 31: the same stream is invalid there.
    EXPECT_EQ(RunInflate(stream, expected.size()).status, kDecodeBadData);
}

TEST(InflateEdges, OutputPastTheDeclaredSizeStops) {
    const Bytes data(500000, 'a');
    const Bytes packed = ZlibDeflate(data, 9);  // about 500 bytes
    for (std::size_t declared : {std::size_t{0}, std::size_t{100}, std::size_t{32768}, std::size_t{499999}}) {
        const auto run = RunInflate(packed, declared);
        EXPECT_EQ(run.status, kDecodeOutputLimit) << declared;
        EXPECT_EQ(run.output, Bytes(declared, 'a'));
    }
    EXPECT_EQ(RunInflate(packed, data.size()).status, kDecodeOk);
}

// Damaged streams: every one ends with its status and never reads or writes
// outside a buffer (the sanitizer build checks the latter).
struct DamageCase {
    const char* name;
    Bytes (*make)();
    int status;
};

Bytes StoredLengthNotComplemented() {
    DeflateWriter w;
    w.BlockHeader(true, 0);
    w.AlignToByte();
    w.Bits(3, 16);
    w.Bits(3, 16);
    w.Bits(0x636261, 24);
    return w.Finish();
}
Bytes BlockTypeThree() {
    DeflateWriter w;
    w.BlockHeader(true, 3);
    w.Bits(0, 16);
    return w.Finish();
}
Bytes FixedLengthSymbol286() {
    DeflateWriter w;
    w.BlockHeader(true, 1);
    w.FixedSymbol('a');
    w.FixedSymbol(286);
    w.Bits(0, 16);
    return w.Finish();
}
Bytes FixedDistanceSymbol30() {
    DeflateWriter w;
    w.BlockHeader(true, 1);
    w.FixedSymbol('a');
    w.FixedSymbol(257);
    w.FixedDistance(30);
    w.Bits(0, 16);
    return w.Finish();
}
Bytes DistanceBeforeTheFirstByte() {
    DeflateWriter w;
    w.BlockHeader(true, 1);
    w.FixedSymbol('a');
    w.FixedShortMatch(3, 2);
    w.FixedSymbol(256);
    return w.Finish();
}
Bytes FarDistanceInFirstWindow() {
    // 100 literals, then a match 24,577+ back: far before the first byte.
    DeflateWriter w;
    w.BlockHeader(true, 1);
    for (int i = 0; i < 100; ++i) w.FixedSymbol('b');
    w.FixedSymbol(257);
    w.FixedDistance(29);
    w.Bits(0, 13);
    w.FixedSymbol(256);
    return w.Finish();
}
Bytes TooManyLiteralLengths() {
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(287, 1, 19);
    w.Bits(0, 32);
    return w.Finish();
}
Bytes TooManyDistanceLengths() {
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(257, 31, 19);
    w.Bits(0, 32);
    return w.Finish();
}
Bytes CodeLengthCodeOversubscribed() {
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(257, 1, 4);  // four code-length lengths: 16, 17, 18, 0
    w.CodeLengthLengths(4, [](unsigned) { return 1u; });  // four codes of one bit
    w.Bits(0, 32);
    return w.Finish();
}
Bytes CodeLengthCodeIncomplete() {
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(257, 1, 4);
    w.CodeLengthLengths(4, [](unsigned symbol) { return symbol == 0 ? 2u : 0u; });  // only symbol 0, two bits long
    w.Bits(0, 32);
    return w.Finish();
}
Bytes RepeatPastTheEnd() {
    // Code-length code: 0..15 four bits each and 17 of... use the 4-bit code for
    // lengths, then 18 (zeros) would need its own code: give 18 length 4 too by
    // dropping symbol 15.
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(257, 1, 19);
    w.CodeLengthLengths(19, [](unsigned s) { return s == 15 || s == 16 || s == 17 ? 0u : 4u; });
    // Canonical 4-bit codes in symbol order: 0..14 -> 0..14, 18 -> 15.
    for (int i = 0; i < 3; ++i) {  // 3 x 138 zeros = 414 > 258
        w.Code(15, 4);
        w.Bits(127, 7);
    }
    w.Bits(0, 32);
    return w.Finish();
}
Bytes RepeatOfPreviousAtTheStartThenOversubscribed() {
    // 16 first repeats length 0; then every literal length 1: over-subscribed.
    DeflateWriter w;
    w.BlockHeader(true, 2);
    w.DynamicCounts(257, 1, 19);
    w.CodeLengthLengths(19, [](unsigned s) { return s == 15 || s == 17 || s == 18 ? 0u : 4u; });
    // 0..14 -> codes 0..14, 16 -> 15.
    w.Code(15, 4);
    w.Bits(0, 2);  // three zeros
    for (int i = 0; i < 255; ++i) w.Code(1, 4);
    w.Bits(0, 32);
    return w.Finish();
}
Bytes IncompleteLiteralSet() {
    std::vector<std::uint8_t> lit(257, 0);
    lit['a'] = 2;
    lit[256] = 2;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {1});
    w.Bits(0, 32);
    return w.Finish();
}
Bytes IncompleteDistanceSetOfTwo() {
    std::vector<std::uint8_t> lit(258, 0);
    lit['a'] = 1;
    lit[256] = 2;
    lit[257] = 2;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {1, 0});
    w.Bits(0, 32);
    return w.Finish();
}
Bytes OversubscribedDistanceSet() {
    std::vector<std::uint8_t> lit(258, 0);
    lit['a'] = 1;
    lit[256] = 2;
    lit[257] = 2;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {1, 1, 1});
    w.Bits(0, 32);
    return w.Finish();
}
Bytes NoEndOfBlockCode() {
    std::vector<std::uint8_t> lit(257, 0);
    lit['a'] = 1;
    lit['b'] = 1;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {1});
    w.Bits(0, 32);
    return w.Finish();
}
Bytes MatchWithoutDistanceCodes() {
    std::vector<std::uint8_t> lit(258, 0);
    lit['x'] = 1;
    lit[256] = 2;
    lit[257] = 2;
    DeflateWriter w;
    w.DynamicHeader(true, lit, {0});
    const auto codes = DeflateWriter::CanonicalCodes(lit);
    w.Code(codes['x'], 1);
    w.Code(codes[257], 2);
    w.Bits(0, 16);
    return w.Finish();
}
Bytes TruncatedFixedBlock() {
    DeflateWriter w;
    w.BlockHeader(true, 1);
    for (int i = 0; i < 20; ++i) w.FixedSymbol('a' + i % 3);
    Bytes b = w.Finish();
    b.resize(b.size() - 1);
    return b;
}
Bytes TruncatedStoredBlock() {
    DeflateWriter w;
    w.Stored(true, Bytes(1000, 7));
    Bytes b = w.Finish();
    b.resize(600);
    return b;
}
Bytes TruncatedZlibStream() {
    Bytes b = ZlibDeflate(TextCorpus(200000), 6);
    b.resize(b.size() / 2);
    return b;
}
Bytes FinalBlockNeverComes() {
    DeflateWriter w;
    for (int i = 0; i < 5; ++i) w.Stored(false, {'a'});
    w.BlockHeader(false, 1);
    w.FixedSymbol('b');
    w.FixedSymbol(256);
    return w.Finish();
}
Bytes EmptyInput() { return {}; }

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStreams : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStreams, EndWithTheirStatus) {
    const Bytes stream = GetParam().make();
    const auto run = RunInflate(stream, 1 << 20);
    EXPECT_EQ(run.status, GetParam().status);
    for (std::uint8_t b : run.output) EXPECT_NE(b, 0xA5);  // nothing from the previous member
}

INSTANTIATE_TEST_SUITE_P(
    Inflate, DamagedStreams,
    ::testing::Values(DamageCase{"stored_length_not_complemented", StoredLengthNotComplemented, kDecodeBadData},
                      DamageCase{"block_type_3", BlockTypeThree, kDecodeBadData},
                      DamageCase{"fixed_symbol_286", FixedLengthSymbol286, kDecodeBadData},
                      DamageCase{"fixed_distance_30", FixedDistanceSymbol30, kDecodeBadData},
                      DamageCase{"distance_before_first_byte", DistanceBeforeTheFirstByte, kDecodeBadData},
                      DamageCase{"far_distance_in_first_window", FarDistanceInFirstWindow, kDecodeBadData},
                      DamageCase{"too_many_literal_lengths", TooManyLiteralLengths, kDecodeBadData},
                      DamageCase{"too_many_distance_lengths", TooManyDistanceLengths, kDecodeBadData},
                      DamageCase{"code_length_code_oversubscribed", CodeLengthCodeOversubscribed, kDecodeBadData},
                      DamageCase{"code_length_code_incomplete", CodeLengthCodeIncomplete, kDecodeBadData},
                      DamageCase{"repeat_past_the_end", RepeatPastTheEnd, kDecodeBadData},
                      DamageCase{"repeat_at_start_then_oversubscribed", RepeatOfPreviousAtTheStartThenOversubscribed,
                                 kDecodeBadData},
                      DamageCase{"incomplete_literal_set", IncompleteLiteralSet, kDecodeBadData},
                      DamageCase{"incomplete_distance_set_of_two", IncompleteDistanceSetOfTwo, kDecodeBadData},
                      DamageCase{"oversubscribed_distance_set", OversubscribedDistanceSet, kDecodeBadData},
                      DamageCase{"no_end_of_block_code", NoEndOfBlockCode, kDecodeBadData},
                      DamageCase{"match_without_distance_codes", MatchWithoutDistanceCodes, kDecodeBadData},
                      DamageCase{"truncated_fixed_block", TruncatedFixedBlock, kDecodeInputEnded},
                      DamageCase{"truncated_stored_block", TruncatedStoredBlock, kDecodeInputEnded},
                      DamageCase{"truncated_zlib_stream", TruncatedZlibStream, kDecodeInputEnded},
                      DamageCase{"final_block_never_comes", FinalBlockNeverComes, kDecodeInputEnded},
                      DamageCase{"empty_input", EmptyInput, kDecodeInputEnded}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InflateDamage, PreviousMemberNeverShowsThrough) {
    // The first member leaves its bytes in the work area; the second one reaches
    // back past its own start and must not see them.
    const Bytes first(40000, 0xA5);
    const Bytes packedFirst = ZlibDeflate(first, 6);
    ASSERT_EQ(RunInflate(packedFirst, first.size()).output, first);
    DeflateWriter w;
    w.BlockHeader(true, 1);
    w.FixedSymbol('z');
    w.FixedLongestMatch(4);
    w.FixedSymbol(256);
    MemberWindow win(w.Finish());
    MemberCall call;
    call.method = 8;
    call.cbUnpacked = 259;
    Extract(win, 0, call);
    for (std::uint8_t b : win.output) EXPECT_NE(b, 0xA5);
    EXPECT_LE(win.output.size(), 1u);
}

TEST(InflateDamage, EveryTruncationOfARealStreamEnds) {
    const Bytes data = Concat(TextCorpus(3000), RandomCorpus(500));
    const Bytes packed = ZlibDeflate(data, 6);
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto run = RunInflate(part, data.size());
        ASSERT_NE(run.status, kDecodeOk) << cut;
        ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), data.begin())) << cut;
    }
}

TEST(InflateDamage, FlippedBitsNeverEscapeTheBuffers) {
    const Bytes data = TextCorpus(20000);
    const Bytes packed = ZlibDeflate(data, 9);
    for (std::size_t i = 0; i < packed.size(); i += 7) {
        Bytes damaged = packed;
        damaged[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
        const auto run = RunInflate(damaged, data.size());
        ASSERT_LE(run.output.size(), data.size());
    }
}

}  // namespace
}  // namespace unpack_test
