// The three ZIP records the engine reads and writes, field by field in on-disk
// order, with their parsers and writers. Sizes, offsets and counts are held in
// 64 bits; the writers put the marker of the field (0xFFFFFFFF, 0xFFFF) where a
// value does not fit, and the Zip64 records (zip64_records.h) carry the value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;    // PK 3 4
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;  // PK 1 2
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;      // PK 5 6
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;   // PK 6 7
// The optional signature in front of a data descriptor.
inline constexpr std::uint32_t kDescriptorSignature = 0x08074B50;     // PK 7 8

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;

inline constexpr std::uint8_t kVersionNeededLocal = 0x13;
inline constexpr std::uint8_t kVersionMadeBy = 0x14;
inline constexpr std::uint8_t kVersionMadeByEncrypted = 0x13;
inline constexpr std::uint8_t kVersionNeeded = 0x14;

// Bits of the general-purpose flags of local and central headers.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDeflateOptions = 0x0006;
// CRC and sizes follow the data, in a data descriptor.
inline constexpr std::uint16_t kFlagDescriptor = 0x0008;
// The entry uses the strong encryption of the format.
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
// A local header whose values are masked: the central directory is encrypted.
inline constexpr std::uint16_t kFlagMaskedLocalHeader = 0x2000;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
// AES-encrypted data; the real method is in the entry's 0x9901 extra field (aes_format.h).
inline constexpr std::uint16_t kMethodAes = 99;

struct LocalHeader {
    std::uint32_t signature = kLocalHeaderSignature;
    std::uint8_t versionNeeded = 0;
    std::uint8_t versionNeededHost = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
};

struct CentralHeader {
    std::uint32_t signature = kCentralHeaderSignature;
    std::uint8_t versionMadeBy = 0;
    std::uint8_t hostSystem = 0;
    std::uint8_t versionNeeded = 0;
    std::uint8_t versionNeededHost = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;
};

struct EndRecord {
    std::uint32_t signature = kEndRecordSignature;
    std::uint16_t numberOfThisDisk = 0;
    std::uint16_t centralDirectoryDisk = 0;
    std::uint64_t entriesOnThisDisk = 0;
    std::uint64_t totalEntries = 0;
    std::uint64_t centralDirectorySize = 0;
    std::uint64_t centralDirectoryOffset = 0;
    std::uint16_t commentLength = 0;
};

using LocalHeaderBytes = std::array<std::uint8_t, kLocalHeaderSize>;
using CentralHeaderBytes = std::array<std::uint8_t, kCentralHeaderSize>;
using EndRecordBytes = std::array<std::uint8_t, kEndRecordSize>;

// Parsing takes the record's fixed part; the signature is read as stored, so
// callers decide what a wrong one means. Markers are read as the values they
// are; the Zip64 records replace them (zip64_records.h).
LocalHeader ParseLocalHeader(const LocalHeaderBytes& bytes);
CentralHeader ParseCentralHeader(const CentralHeaderBytes& bytes);
EndRecord ParseEndRecord(const EndRecordBytes& bytes);

LocalHeaderBytes SerializeLocalHeader(const LocalHeader& header);
CentralHeaderBytes SerializeCentralHeader(const CentralHeader& header);
EndRecordBytes SerializeEndRecord(const EndRecord& record);

// The local header the engine writes for a catalogue entry: version needed 0x13
// on host 0, the rest copied from the central header.
LocalHeader LocalHeaderFor(const CentralHeader& entry);

// Flag bits 1-2 for a compression level: 1 super fast, 3 fast, 6 normal, 9 maximum.
std::uint16_t LevelFlags(int level);

// "Stored", "Shrunk", ..., "Deflated(N)", "Unknown".
std::string MethodDisplayName(std::uint16_t method, std::uint16_t flags);

// Walks an extra field for one block; its data, or nothing when absent or damaged.
std::optional<std::string_view> FindExtraBlock(std::string_view extra, std::uint16_t id);
// `extra` without its blocks of type `id` (a damaged tail is kept as it is).
std::string WithoutExtraBlock(std::string_view extra, std::uint16_t id);

// The 32-bit and 16-bit forms of a value: itself, or the marker that sends
// readers to the Zip64 records when it does not fit below the marker.
inline constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kMarker16 = 0xFFFF;
inline std::uint32_t Field32(std::uint64_t value) {
    return value >= kMarker32 ? kMarker32 : static_cast<std::uint32_t>(value);
}
inline std::uint16_t Field16(std::uint64_t value) {
    return value >= kMarker16 ? kMarker16 : static_cast<std::uint16_t>(value);
}

// End records and headers that only make sense as Zip64 (markers in place of
// sizes, counts or offsets).
bool EndRecordHasZip64Markers(const EndRecord& record);
bool CentralHeaderNeedsZip64(const CentralHeader& header, std::string_view extra);

}  // namespace engine
