/*
 * Runs each implementation of the CRC register over the same bytes and compares it with two
 * independent references, a bit-at-a-time loop and zlib. The tests loop over the list from
 * Paths(), so an implementation added there is covered by nearly all of them. The functions under
 * test work on the raw register: a caller starts with kPreset, may feed the data in pieces, and
 * inverts the register once at the end. BitwiseCrc follows the same convention, while zlib does
 * the preset and the inversion itself, which is why only comparisons with zlib and with published
 * values need the "~".
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crc32/crc32.h"
#include "crc32/crc32_paths.h"

namespace {

using zipcrc::kPreset;
namespace detail = zipcrc::detail;

// One bit at a time, straight from the definition of the reflected CRC.
std::uint32_t BitwiseCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // A 1 shifted out at the bottom folds in the reflected polynomial. From register 0 the
        // byte 0x80 needs seven plain shifts to become 1, and the eighth step then gives
        // 0xEDB88320.
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // The register comes back without the final inversion, so it can be passed in again as the
    // start of the next piece.
    return crc;
}

std::uint32_t ZlibCrc(const std::uint8_t* data, std::size_t size) {
    // The inner call with a null buffer returns zlib's initial value. The size has to fit uInt,
    // which the buffers here do by far.
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> v(size);
    // A fixed seed makes mt19937 give the same sequence everywhere, so a failing offset and length
    // can be reproduced.
    std::mt19937 rng(seed);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

using CrcFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

struct Path {
    const char* name;
    CrcFunction run;
};

// Every way the register can be run; the folding one only where the CPU has it.
std::vector<Path> Paths() {
    std::vector<Path> paths{{"Update", zipcrc::Update}, {"table", detail::UpdateTable}};
    // On a CPU without folding the list has two entries, and a passing run then says nothing about
    // UpdateFolding.
    if (detail::FoldingSupported()) paths.push_back({"folding", detail::UpdateFolding});
    return paths;
}

TEST(Crc32, CheckValueOf123456789) {
    // 0xCBF43926 is the widely published CRC-32 check value for these nine ASCII digits, so this
    // test depends on neither reference.
    const std::string check = "123456789";
    for (const Path& p : Paths())
        EXPECT_EQ(~p.run(kPreset, reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u)
            << p.name;
}

TEST(Crc32, ByteTableMatchesTheDefinition) {
    // The cipher's key update relies on this table and on UpdateByte.
    for (std::uint32_t n = 0; n < 256; ++n) {
        const std::uint8_t byte = static_cast<std::uint8_t>(n);
        EXPECT_EQ(zipcrc::Table()[n], BitwiseCrc(0, &byte, 1)) << n;
        // From register 0 the result would be just Table()[n]; a nonzero start also checks how the
        // old register is mixed in.
        EXPECT_EQ(zipcrc::UpdateByte(0x12345678u, byte), BitwiseCrc(0x12345678u, &byte, 1)) << n;
    }
}

// Lengths around the 16- and 64-byte steps of both paths, a whole output block,
// and starts that are not aligned.
TEST(Crc32, LengthsAndOffsetsMatchReferenceAndZlib) {
    // The buffer must hold the largest offset plus the largest length, 16 + 30720 = 30736 bytes.
    const auto buffer = RandomBytes(40000, 1);
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65,
                                   79, 80, 127, 128, 129, 191, 192, 255, 256, 257, 4095, 4096, 4097, 30720};
    const std::size_t offsets[] = {0, 1, 3, 7, 8, 13, 15, 16};
    for (const Path& p : Paths())
        for (std::size_t offset : offsets)
            for (std::size_t length : lengths) {
                const std::uint8_t* data = buffer.data() + offset;
                const std::uint32_t got = ~p.run(kPreset, data, length);
                ASSERT_EQ(got, ~BitwiseCrc(kPreset, data, length))
                    << p.name << " offset " << offset << " length " << length;
                ASSERT_EQ(got, ZlibCrc(data, length)) << p.name << " offset " << offset << " length " << length;
            }
}

TEST(Crc32, RandomSizesAndRegistersAgreeAcrossPaths) {
    const auto buffer = RandomBytes(70000, 2);
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t offset = rng() % 64;
        // The offset is at most 63 and the length stays below what is left after it, so the range
        // ends inside the buffer. A length of 0 can occur.
        const std::size_t length = rng() % (buffer.size() - offset);
        const std::uint32_t start = static_cast<std::uint32_t>(rng());  // any register, not only the preset
        const std::uint8_t* data = buffer.data() + offset;
        const std::uint32_t expected = BitwiseCrc(start, data, length);
        for (const Path& p : Paths())
            ASSERT_EQ(p.run(start, data, length), expected)
                << p.name << " offset " << offset << " length " << length << " start " << start;
    }
}

// EXTRACT runs the register block by block; the split must not change the result.
TEST(Crc32, ChainedBlocksEqualOneRun) {
    const auto buffer = RandomBytes(100000, 4);
    const std::uint32_t whole = ZlibCrc(buffer.data(), buffer.size());
    for (std::size_t block : {std::size_t{1}, std::size_t{17}, std::size_t{64}, std::size_t{1000}, std::size_t{30720}})
        for (const Path& p : Paths()) {
            std::uint32_t crc = kPreset;
            // The last block is cut to what remains: with blocks of 30720, three full ones cover
            // 92160 bytes and the fourth has 7840. The preset goes in once before the loop and the
            // inversion comes once after it.
            for (std::size_t pos = 0; pos < buffer.size(); pos += block)
                crc = p.run(crc, buffer.data() + pos, std::min(block, buffer.size() - pos));
            EXPECT_EQ(~crc, whole) << p.name << " block " << block;
        }
}

// Patterns that random data rarely shows: all zeros, all ones, a single set bit
// at every position of a 64-byte stretch (exercises each lane and each product bit).
TEST(Crc32, SpecialPatternsMatchReference) {
    std::vector<std::vector<std::uint8_t>> patterns{std::vector<std::uint8_t>(1000, 0x00),
                                                    std::vector<std::uint8_t>(1000, 0xFF)};
    for (std::size_t bit = 0; bit < 8 * 80; ++bit) {
        std::vector<std::uint8_t> v(200, 0);
        // Bit 13, for example, sets byte 1 to 0x20. The 640 patterns walk through the first 80
        // bytes, and the zeros behind them carry the bit's effect on to the end.
        v[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
        patterns.push_back(std::move(v));
    }
    // Zeros leave a register of 0 at 0, so only the kPreset start shows what an implementation
    // does with a run of zeros.
    for (const auto& v : patterns)
        for (std::uint32_t start : {0u, kPreset})
            for (const Path& p : Paths())
                ASSERT_EQ(p.run(start, v.data(), v.size()), BitwiseCrc(start, v.data(), v.size())) << p.name;
}

TEST(Crc32, ForcedTablePathGivesTheSameResult) {
    const auto buffer = RandomBytes(30720, 5);
    const std::uint32_t dispatched = zipcrc::Update(kPreset, buffer.data(), buffer.size());
    detail::ForceTable(true);
    const std::uint32_t forced = zipcrc::Update(kPreset, buffer.data(), buffer.size());
    // The switch outlives this test, so it is set back before anything is compared; otherwise
    // later tests would run Update on the table path as well.
    detail::ForceTable(false);
    EXPECT_EQ(forced, dispatched);
    EXPECT_EQ(~forced, ZlibCrc(buffer.data(), buffer.size()));
}

TEST(Crc32, MatchesThePeerForEveryShortLengthAndStart) {
    const auto data = RandomBytes(1200, 91);
    for (const Path& p : Paths())
        for (std::size_t start = 0; start < 17; ++start)
            for (std::size_t length = 0; length + start <= 600; ++length)
                ASSERT_EQ(~p.run(kPreset, data.data() + start, length), ZlibCrc(data.data() + start, length))
                    << p.name << " start " << start << " length " << length;
}

TEST(Crc32, ChainedUpdatesOverLargeBuffersMatchThePeer) {
    const auto data = RandomBytes(300000, 92);
    for (const Path& p : Paths()) {
        // Pieces of awkward sizes, as reads of a handler that cuts them short.
        std::uint32_t reg = kPreset;
        std::size_t at = 0;
        for (std::size_t piece : {1u, 63u, 64u, 65u, 127u, 4096u, 65536u, 100003u}) {
            reg = p.run(reg, data.data() + at, piece);
            at += piece;
        }
        // The pieces add up to 169955 bytes; this last run takes the other 130045, so that the
        // register covers the same bytes as the zlib call.
        reg = p.run(reg, data.data() + at, data.size() - at);
        EXPECT_EQ(~reg, ZlibCrc(data.data(), data.size())) << p.name;
        const std::vector<std::uint8_t> ones(70000, 0xFF);
        EXPECT_EQ(~p.run(kPreset, ones.data(), ones.size()), ZlibCrc(ones.data(), ones.size())) << p.name;
    }
}

}  // namespace
