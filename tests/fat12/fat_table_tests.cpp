#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/fat12/fat_table.h"

using namespace platform::fat12;

namespace {

TEST(Fat12Entries, OddEntryKeepsTheLowNibbleOfItsWord) {
    std::vector<std::uint8_t> fat(16, 0);
    fat[4] = 0x0F;  // the low 4 bits belong to entry 2
    fat[5] = 0x00;
    setFat12Entry(fat.data(), 3, 0xABC);
    EXPECT_EQ(fat[4], 0xCF);
    EXPECT_EQ(fat[5], 0xAB);
    EXPECT_EQ(getFat12Entry(fat.data(), 3), 0xABC);
}

TEST(Fat12Entries, NeighboursDoNotDisturbEachOther) {
    std::vector<std::uint8_t> fat(64, 0);
    for (std::uint32_t n = 0; n < 40; ++n) setFat12Entry(fat.data(), n, static_cast<std::uint16_t>(0x100 + n * 37));
    for (std::uint32_t n = 0; n < 40; ++n) EXPECT_EQ(getFat12Entry(fat.data(), n), (0x100 + n * 37) & 0xFFF) << n;
    setFat12Entry(fat.data(), 10, 0xFFF);
    EXPECT_EQ(getFat12Entry(fat.data(), 9), (0x100 + 9 * 37) & 0xFFF);
    EXPECT_EQ(getFat12Entry(fat.data(), 11), (0x100 + 11 * 37) & 0xFFF);
}

TEST(FatTable, FlushWritesEveryCopyAndFallsBackToTheSecond) {
    // 2 FATs of 2 sectors after one reserved sector.
    BootParameters p;
    p.bytesPerSector = 512;
    p.sectorsPerCluster = 1;
    p.reservedSectors = 1;
    p.fatCount = 2;
    p.rootEntries = 16;
    p.totalSectors = 100;
    p.sectorsPerFat = 2;
    auto dev = std::make_shared<MemoryBlockDevice>(100);
    FatTable fat;
    ASSERT_TRUE(fat.load(*dev, p));
    fat.set(400, 0x123);  // in the second sector of the table
    ASSERT_TRUE(fat.flush(*dev));
    std::uint8_t a[512], b[512];
    dev->readSector(2, a);
    dev->readSector(4, b);
    EXPECT_EQ(0, std::memcmp(a, b, 512));

    // The first copy's sector unreadable: the second one is used.
    FaultyBlockDevice faulty(dev, {2});
    FatTable again;
    ASSERT_TRUE(again.load(faulty, p));
    EXPECT_EQ(again.get(400), 0x123);
    FaultyBlockDevice lost(dev, {2, 4});
    EXPECT_FALSE(again.load(lost, p));
}

}  // namespace
