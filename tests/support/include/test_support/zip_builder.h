// Builds small ZIP archives byte by byte, so tests can shape (and damage)
// every field: any name, method, flags, extra fields, CRC and sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testzip {

struct Member {
    Member(std::string n = "", std::string d = "", std::uint16_t f = 0)
        : name(std::move(n)), data(std::move(d)), flags(f) {}
    std::string name;  // the stored bytes, "/" or anything else
    std::string data;  // the bytes after the local header, as stored
    std::uint16_t flags = 0;
    std::uint8_t host = 0;
    std::uint32_t external = 0x20;
    std::string extra;       // of the central header
    std::string localExtra;  // of the local header
    std::string comment;
    std::uint16_t date = (41 << 9) | (6 << 5) | 15;    // 2021-06-15
    std::uint16_t time = (13 << 11) | (45 << 5) | 15;  // 13:45:30
    std::uint16_t method = 0;
    // For damaged and hostile entries: a CRC, and sizes, other than the data's
    // (which both headers carry otherwise).
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
};

struct Built {
    std::string bytes;
    std::vector<std::size_t> centralHeaders;  // where each central header starts
    std::size_t centralOffset = 0;
    std::size_t endOffset = 0;
    std::size_t zip64RecordOffset = 0;  // with zip64
};

void Le16(std::string& s, std::uint32_t v);
void Le32(std::string& s, std::uint32_t v);
void Le64(std::string& s, std::uint64_t v);
void PutLe16(std::string& s, std::size_t at, std::uint16_t v);
void PutLe32(std::string& s, std::size_t at, std::uint32_t v);

// `prefix` stands for an executable stub; offsets count from the file's start.
// `zip64`: the central headers hold the escape values and a Zip64 field with
// the sizes and the offset, and the Zip64 end record and its locator come
// before an end record of escape values, as writers of large archives make them.
Built Build(const std::vector<Member>& members, const std::string& comment = "", const std::string& prefix = "",
            std::uint16_t thisDisk = 0, std::uint16_t centralDisk = 0, bool zip64 = false);

// Moves the local header offset every central header of `built` records by
// `shift` (a positive shift makes them point past their headers).
void ShiftLocalOffsets(Built& built, long shift);

// `data` as a deflate stream of stored blocks (method 8 without compression).
std::string DeflateStoredBlocks(const std::string& data);

// The CRC-32 of `data`, as the headers carry it.
std::uint32_t CrcOf(const std::string& data);

}  // namespace testzip
