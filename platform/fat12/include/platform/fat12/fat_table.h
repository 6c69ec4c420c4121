// The file allocation table: the 12-bit entry packing, and the in-memory copy
// that writes every changed sector to all FAT copies on the medium.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/fat12/block_device.h"
#include "platform/fat12/boot_sector.h"

namespace platform::fat12 {

inline constexpr std::uint16_t kFreeCluster = 0x000;
inline constexpr std::uint16_t kBadCluster = 0xFF7;
inline constexpr std::uint16_t kEndOfChain = 0xFFF;
inline bool isEndOfChain(std::uint16_t v) { return v >= 0xFF8; }

// Entry n of a FAT12 table: 12 bits starting at byte 3n/2, in the high 12 bits
// of that little-endian word for odd n and the low 12 bits for even n. The
// table must hold at least 3n/2 + 2 bytes.
std::uint16_t getFat12Entry(const std::uint8_t* table, std::uint32_t n);
void setFat12Entry(std::uint8_t* table, std::uint32_t n, std::uint16_t value);

class FatTable {
public:
    // Reads the first copy; a sector that cannot be read is taken from the
    // second copy. False when a sector is readable in neither.
    bool load(BlockDevice& device, const BootParameters& params);
    std::uint16_t get(std::uint32_t cluster) const;
    void set(std::uint32_t cluster, std::uint16_t value);
    // Writes the changed sectors to every copy; false on the first failed write.
    bool flush(BlockDevice& device);
    std::uint32_t freeClusters() const;
    std::uint32_t firstCluster() const { return 2; }
    std::uint32_t lastCluster() const { return params_.clusterCount() + 1; }

private:
    BootParameters params_;
    std::vector<std::uint8_t> bytes_;
    std::set<std::uint32_t> dirtySectors_;
};

}  // namespace platform::fat12
