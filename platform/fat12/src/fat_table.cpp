#include "platform/fat12/fat_table.h"

namespace platform::fat12 {

std::uint16_t getFat12Entry(const std::uint8_t* table, std::uint32_t n) {
    const std::uint32_t at = n * 3 / 2;
    const std::uint16_t word = readLe16(table + at);
    return (n & 1) ? static_cast<std::uint16_t>(word >> 4) : static_cast<std::uint16_t>(word & 0xFFF);
}

void setFat12Entry(std::uint8_t* table, std::uint32_t n, std::uint16_t value) {
    const std::uint32_t at = n * 3 / 2;
    std::uint16_t word = readLe16(table + at);
    value &= 0xFFF;
    if (n & 1)
        word = static_cast<std::uint16_t>((word & 0x000F) | (value << 4));
    else
        word = static_cast<std::uint16_t>((word & 0xF000) | value);
    writeLe16(table + at, word);
}

bool FatTable::load(BlockDevice& device, const BootParameters& params) {
    params_ = params;
    bytes_.assign(std::size_t{params.sectorsPerFat} * kSectorSize + 1, 0);
    dirtySectors_.clear();
    for (std::uint32_t i = 0; i < params.sectorsPerFat; ++i) {
        std::uint8_t* into = bytes_.data() + std::size_t{i} * kSectorSize;
        bool ok = false;
        for (std::uint32_t copy = 0; copy < params.fatCount && !ok; ++copy)
            ok = device.readSector(params.firstFatSector() + copy * params.sectorsPerFat + i, into);
        if (!ok) return false;
    }
    return true;
}

std::uint16_t FatTable::get(std::uint32_t cluster) const { return getFat12Entry(bytes_.data(), cluster); }

void FatTable::set(std::uint32_t cluster, std::uint16_t value) {
    setFat12Entry(bytes_.data(), cluster, value);
    const std::uint32_t at = cluster * 3 / 2;
    dirtySectors_.insert(static_cast<std::uint32_t>(at / kSectorSize));
    dirtySectors_.insert(static_cast<std::uint32_t>((at + 1) / kSectorSize));
}

bool FatTable::flush(BlockDevice& device) {
    while (!dirtySectors_.empty()) {
        const std::uint32_t i = *dirtySectors_.begin();
        if (i < params_.sectorsPerFat) {
            const std::uint8_t* from = bytes_.data() + std::size_t{i} * kSectorSize;
            for (std::uint32_t copy = 0; copy < params_.fatCount; ++copy)
                if (!device.writeSector(params_.firstFatSector() + copy * params_.sectorsPerFat + i, from))
                    return false;
        }
        dirtySectors_.erase(dirtySectors_.begin());
    }
    return true;
}

std::uint32_t FatTable::freeClusters() const {
    std::uint32_t n = 0;
    for (std::uint32_t c = firstCluster(); c <= lastCluster(); ++c)
        if (get(c) == kFreeCluster) ++n;
    return n;
}

}  // namespace platform::fat12
