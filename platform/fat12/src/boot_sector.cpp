#include "platform/fat12/boot_sector.h"

#include <algorithm>

namespace platform::fat12 {

std::optional<BootParameters> parseBootSector(const std::uint8_t* s, std::uint32_t deviceSectors,
                                              std::string* error) {
    auto fail = [&](const char* why) -> std::optional<BootParameters> {
        if (error) *error = why;
        return std::nullopt;
    };
    BootParameters p;
    p.bytesPerSector = readLe16(s + 11);
    p.sectorsPerCluster = s[13];
    p.reservedSectors = readLe16(s + 14);
    p.fatCount = s[16];
    p.rootEntries = readLe16(s + 17);
    const std::uint16_t total16 = readLe16(s + 19);
    p.media = s[21];
    p.sectorsPerFat = readLe16(s + 22);
    p.sectorsPerTrack = readLe16(s + 24);
    p.heads = readLe16(s + 26);
    p.totalSectors = total16 != 0 ? total16 : readLe32(s + 32);
    p.extendedSignature = s[38] == 0x29;
    if (p.extendedSignature) {
        p.serial = readLe32(s + 39);
        std::copy(s + 43, s + 54, p.label.begin());
    } else {
        p.label.fill(' ');
    }

    if (p.bytesPerSector != 512) return fail("boot sector: sector size is not 512");
    const auto spc = p.sectorsPerCluster;
    if (spc == 0 || (spc & (spc - 1)) != 0) return fail("boot sector: bad sectors per cluster");
    if (p.reservedSectors == 0) return fail("boot sector: no reserved sector");
    if (p.fatCount < 1 || p.fatCount > 2) return fail("boot sector: bad number of FATs");
    if (p.rootEntries == 0) return fail("boot sector: no root directory");
    if (p.sectorsPerFat == 0) return fail("boot sector: no FAT sectors");
    if (p.media < 0xF0) return fail("boot sector: bad media descriptor");
    if (p.totalSectors > deviceSectors) return fail("boot sector: volume larger than the medium");
    if (p.firstDataSector() >= p.totalSectors) return fail("boot sector: no data area");
    const std::uint32_t clusters = p.clusterCount();
    if (clusters == 0 || clusters >= 4085) return fail("boot sector: not a FAT12 volume");
    // Every cluster must have its entry inside one FAT copy.
    if ((clusters + 2) * 3 / 2 + 1 > std::uint32_t{p.sectorsPerFat} * 512) return fail("boot sector: FAT too small");
    return p;
}

}  // namespace platform::fat12
