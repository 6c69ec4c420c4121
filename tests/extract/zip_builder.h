// Hand-made archives for the extraction tests: any name, method, flags, sizes
// and CRC, so that damaged and hostile entries can be written on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace extract_test {

struct BuiltEntry {
    std::string name;            // stored bytes, "/" or anything else
    std::string data;            // the bytes after the local header, as stored
    std::string extra{};         // the extra field of both headers
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;       // see crcOfData
    bool crcOfData = true;       // crc := CRC-32 of data (stored entries)
    std::int64_t uncompressedSize = -1;  // -1: data.size()
    std::int64_t compressedSize = -1;    // -1: data.size()
    std::uint8_t hostSystem = 0;
    std::uint32_t externalAttributes = 0x20;
    std::uint16_t dosDate = (44 << 9) | (1 << 5) | 2;  // 2024-01-02
    std::uint16_t dosTime = (8 << 11);                 // 08:00:00
};

// The whole archive; `localOffsetShift` moves every recorded local header
// offset (a positive shift makes them point past their headers).
std::string BuildZip(const std::vector<BuiltEntry>& entries, long localOffsetShift = 0);

// `data` as a deflate stream of stored blocks (method 8 without compression).
std::string DeflateStoredBlocks(const std::string& data);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace extract_test
