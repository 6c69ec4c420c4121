// The table builder's statuses and the codes it lays out.
#include <gtest/gtest.h>

#include <vector>

#include "decode_table.h"

namespace {

using namespace velunpack;

struct BuildCase {
    const char* name;
    std::vector<std::uint8_t> lengths;
    unsigned wantedWidth;
    int status;
    unsigned width;  // given back (when built)
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class BuildStatuses : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildStatuses, GiveTheirStatus) {
    const auto& c = GetParam();
    DecodeTable* table = reinterpret_cast<DecodeTable*>(1);
    unsigned width = c.wantedWidth;
    const int status = BuildDecodeTable(c.lengths.data(), static_cast<unsigned>(c.lengths.size()), 300, nullptr,
                                        nullptr, &width, &table);
    EXPECT_EQ(status, c.status);
    if (status == kTableOk || status == kTableIncomplete) {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(table->rootBits, c.width);
    } else {
        EXPECT_EQ(table, nullptr);
    }
    FreeDecodeTable(table);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildStatuses,
    ::testing::Values(BuildCase{"complete", {2, 2, 2, 2}, 9, kTableOk, 2},
                      BuildCase{"width_raised_to_shortest", {3, 3, 3, 3, 3, 3, 3, 3}, 1, kTableOk, 3},
                      BuildCase{"single_code_of_n1", {1}, 7, kTableOk, 1},
                      BuildCase{"single_code_of_n2", {1, 0}, 7, kTableIncomplete, 1},
                      BuildCase{"incomplete", {1, 2}, 7, kTableIncomplete, 2},
                      BuildCase{"all_zero", {0, 0, 0}, 7, kTableBadLengths, 0},
                      BuildCase{"oversubscribed", {1, 1, 1}, 7, kTableBadLengths, 0},
                      BuildCase{"length_above_16", {1, 17}, 7, kTableBadLengths, 0},
                      BuildCase{"lengths_up_to_16", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16},
                                 4, kTableOk, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks a code through the tables the way a decoder does.
DecodeEntry Lookup(const DecodeTable& t, std::uint32_t bits) {
    DecodeEntry e = t.entries[bits & ((1u << t.rootBits) - 1)];
    if (IsSubTableLink(e.op)) e = SubTableOf(t, e)[(bits >> t.rootBits) & ((1u << (e.op - kOpLiteral)) - 1)];
    return e;
}

std::uint32_t Reversed(std::uint32_t code, unsigned len) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < len; ++i) r = (r << 1) | ((code >> i) & 1);
    return r;
}

TEST(DecodeTable, EveryCanonicalCodeFindsItsSymbolThroughTwoLevels) {
    // Lengths 1..16 plus a second 16: a complete code whose long codes need
    // second-level tables from a 4-bit first level.
    std::vector<std::uint8_t> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16};
    const std::uint16_t bases[17] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116};
    const std::uint8_t extras[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, 0};
    unsigned width = 4;
    DecodeTable* t = nullptr;
    ASSERT_EQ(BuildDecodeTable(lengths.data(), 17, 0, bases, extras, &width, &t), kTableOk);
    // Canonical codes: symbol k (k < 16) is k ones then a zero; 15 and 16 are 15 ones + 0/1.
    for (unsigned s = 0; s < 17; ++s) {
        const unsigned len = lengths[s];
        const std::uint32_t code = s < 16 ? ((1u << len) - 2) : 0xFFFF;
        const DecodeEntry e = Lookup(*t, Reversed(code, len));
        EXPECT_EQ(e.value, bases[s]) << s;
        EXPECT_EQ(e.op, extras[s]) << s;
        EXPECT_EQ(e.bits, len <= width ? len : len - width) << s;
    }
    FreeDecodeTable(t);
}

TEST(DecodeTable, DirectSymbolsAreLiteralsAndEndOfBlock) {
    std::vector<std::uint8_t> lengths(258, 0);
    lengths[65] = 1;
    lengths[256] = 2;
    lengths[257] = 2;
    const std::uint16_t bases[1] = {3};
    const std::uint8_t extras[1] = {0};
    unsigned width = 9;
    DecodeTable* t = nullptr;
    ASSERT_EQ(BuildDecodeTable(lengths.data(), 258, 257, bases, extras, &width, &t), kTableOk);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(Lookup(*t, 0b0).op, kOpLiteral);
    EXPECT_EQ(Lookup(*t, 0b0).value, 65);
    EXPECT_EQ(Lookup(*t, 0b01).op, kOpEndOfBlock);  // code 10, read low bit first
    EXPECT_EQ(Lookup(*t, 0b11).value, 3);
    FreeDecodeTable(t);
}

TEST(DecodeTable, UnreachedSlotsAreInvalid) {
    std::vector<std::uint8_t> lengths = {1, 3};
    unsigned width = 3;
    DecodeTable* t = nullptr;
    ASSERT_EQ(BuildDecodeTable(lengths.data(), 2, 2, nullptr, nullptr, &width, &t), kTableIncomplete);
    EXPECT_EQ(Lookup(*t, 0b000).op, kOpLiteral);
    EXPECT_EQ(Lookup(*t, 0b001).op, kOpLiteral);  // code 100
    EXPECT_EQ(Lookup(*t, 0b011).op, kOpInvalid);  // code 110
    EXPECT_EQ(Lookup(*t, 0b111).op, kOpInvalid);
    FreeDecodeTable(t);
    FreeDecodeTable(nullptr);
}

}  // namespace
