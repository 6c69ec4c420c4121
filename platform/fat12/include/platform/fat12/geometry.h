// The four diskette formats: their size codes (360, 720, 122, 144) and layouts.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::fat12 {

struct DisketteGeometry {
    unsigned sizeCode;            // 360, 720, 122 or 144
    std::uint8_t cylinders;
    std::uint8_t sectorsPerTrack;
    std::uint8_t heads;
    std::uint8_t sectorsPerCluster;
    std::uint16_t rootEntries;
    std::uint8_t media;
    std::uint16_t sectorsPerFat;

    std::uint16_t totalSectors() const {
        return static_cast<std::uint16_t>(cylinders * sectorsPerTrack * heads);
    }
    std::uint32_t bytes() const { return std::uint32_t{totalSectors()} * 512u; }
};

// Null for a code that is none of the four.
const DisketteGeometry* geometryForSizeCode(unsigned sizeCode);
// The format whose medium has exactly this many bytes, if any.
const DisketteGeometry* geometryForMediumBytes(std::uint64_t bytes);

}  // namespace platform::fat12
