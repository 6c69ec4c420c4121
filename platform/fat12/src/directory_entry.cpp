#include "platform/fat12/directory_entry.h"

#include <algorithm>

#include "platform/fat12/boot_sector.h"

namespace platform::fat12 {

DirectoryEntry DirectoryEntry::parse(const std::uint8_t* raw) {
    DirectoryEntry e;
    std::copy(raw, raw + 11, e.name.begin());
    if (e.name[0] == kEntryE5Escape) e.name[0] = kEntryDeleted;
    e.attributes = raw[11];
    e.time = readLe16(raw + 22);
    e.date = readLe16(raw + 24);
    e.firstCluster = readLe16(raw + 26);
    e.size = readLe32(raw + 28);
    return e;
}

void DirectoryEntry::store(std::uint8_t* raw) const {
    std::copy(name.begin(), name.end(), raw);
    if (raw[0] == kEntryDeleted) raw[0] = kEntryE5Escape;
    raw[11] = attributes;
    writeLe16(raw + 22, time);
    writeLe16(raw + 24, date);
    writeLe16(raw + 26, firstCluster);
    writeLe32(raw + 28, size);
}

}  // namespace platform::fat12
