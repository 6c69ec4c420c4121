// A test-side reader of deflate streams that keeps what a plain inflater throws
// away: the blocks with their type and code lengths, and every literal and match.
// It lets tests check which symbols the compressor chose, not just the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packtest {

struct Token {
    unsigned length = 0;    // 0 for a literal
    unsigned distance = 0;
    std::uint8_t literal = 0;
    unsigned symbol = 0;    // literal/length symbol as coded (257..285 for matches)
};

struct Block {
    bool final = false;
    int type = 0;  // 1 fixed, 2 dynamic
    std::vector<std::uint8_t> literalLengths;   // dynamic blocks: lengths as sent
    std::vector<std::uint8_t> distanceLengths;
    std::vector<Token> tokens;
};

struct DecodedStream {
    std::vector<Block> blocks;
    std::vector<std::uint8_t> data;
    std::size_t bytesUsed = 0;  // stream length up to the end of the final block (rounded up)
};

// Decodes a raw deflate stream; an error text when it is not a valid one.
std::optional<DecodedStream> DecodeTokens(const std::vector<std::uint8_t>& stream, std::string* error = nullptr);

// Kraft sum of a set of code lengths, scaled by 2^15 (32768 = complete code).
std::uint32_t KraftSum(const std::vector<std::uint8_t>& lengths);

}  // namespace packtest
