// The boot sector's BIOS parameter block, read and checked before a volume is
// used, so that a damaged sector never drives reads outside the medium.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fat12/dos_name.h"

namespace platform::fat12 {

struct BootParameters {
    std::uint16_t bytesPerSector = 0;
    std::uint8_t sectorsPerCluster = 0;
    std::uint16_t reservedSectors = 0;
    std::uint8_t fatCount = 0;
    std::uint16_t rootEntries = 0;
    std::uint32_t totalSectors = 0;
    std::uint8_t media = 0;
    std::uint16_t sectorsPerFat = 0;
    std::uint16_t sectorsPerTrack = 0;
    std::uint16_t heads = 0;
    bool extendedSignature = false;  // 29h at offset 38: serial and label follow
    std::uint32_t serial = 0;
    DirName label{};

    std::uint32_t firstFatSector() const { return reservedSectors; }
    std::uint32_t firstRootSector() const { return reservedSectors + std::uint32_t{fatCount} * sectorsPerFat; }
    std::uint32_t rootSectors() const { return (std::uint32_t{rootEntries} * 32 + 511) / 512; }
    std::uint32_t firstDataSector() const { return firstRootSector() + rootSectors(); }
    std::uint32_t clusterCount() const { return (totalSectors - firstDataSector()) / sectorsPerCluster; }
    std::uint32_t clusterBytes() const { return std::uint32_t{sectorsPerCluster} * 512; }
};

// Null with a reason in *error when the sector does not describe a FAT12
// volume that fits on a medium of deviceSectors sectors.
std::optional<BootParameters> parseBootSector(const std::uint8_t* sector, std::uint32_t deviceSectors,
                                              std::string* error);

inline std::uint16_t readLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline void writeLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void writeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace platform::fat12
