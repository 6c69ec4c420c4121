// One 32-byte directory entry and the DOS attribute bits.
#pragma once

#include <cstdint>

#include "platform/fat12/dos_name.h"

namespace platform::fat12 {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrLongName = 0x0F;  // a long-name slot, never a file

inline constexpr std::uint8_t kEntryEnd = 0x00;      // first byte: no entry here or after
inline constexpr std::uint8_t kEntryDeleted = 0xE5;  // first byte: free slot
inline constexpr std::uint8_t kEntryE5Escape = 0x05; // first byte stands for E5h

inline constexpr std::uint32_t kEntrySize = 32;

struct DirectoryEntry {
    DirName name{};  // as the user sees it (05h escape undone)
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint16_t firstCluster = 0;
    std::uint32_t size = 0;

    bool isLongName() const { return (attributes & kAttrLongName) == kAttrLongName; }
    bool isLabel() const { return !isLongName() && (attributes & kAttrVolumeLabel) != 0; }
    bool isDirectory() const { return !isLongName() && (attributes & kAttrDirectory) != 0; }
    bool isDotEntry() const { return name[0] == '.'; }

    static DirectoryEntry parse(const std::uint8_t* raw);
    // Writes the fields into raw, leaving the bytes this type does not model
    // (creation and access stamps) as they were.
    void store(std::uint8_t* raw) const;
};

}  // namespace platform::fat12
