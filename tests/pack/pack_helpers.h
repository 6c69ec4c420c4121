// Shared test helpers: running COMPRESS over a MemoryWindow, the zlib peer's raw
// inflate and CRC, and deterministic inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory_window.h"

namespace packtest {

inline constexpr std::int32_t kInHandle = 5;
inline constexpr std::int32_t kOutHandle = 7;

struct CompressResult {
    std::int16_t rc = -1;
    std::uint32_t crc = 0xDEADBEEF;
    std::uint32_t packed = 0xDEADBEEF;
    std::uint16_t attr = 0x1234;
    std::vector<std::uint8_t> stream;  // every handle's output in order
};

// Without cbUnpacked the input's size is passed.
CompressResult RunCompress(MemoryWindow& window, std::uint16_t level, std::optional<std::int32_t> cbUnpacked,
                           std::size_t inputSize);
CompressResult Compress(const std::vector<std::uint8_t>& input, std::uint16_t level);

// zlib as a peer: raw inflate (no header), nullopt when the stream is invalid or
// does not end where it should.
std::optional<std::vector<std::uint8_t>> ZlibInflateRaw(const std::vector<std::uint8_t>& stream);
std::uint32_t ZlibCrc(const std::vector<std::uint8_t>& data);

// Deterministic inputs.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed, unsigned alphabet = 256);
std::vector<std::uint8_t> TextLike(std::size_t n, std::uint32_t seed);
std::vector<std::uint8_t> BinaryLike(std::size_t n, std::uint32_t seed);
std::vector<std::uint8_t> Bytes(const std::string& s);

}  // namespace packtest
