// A simple imploder for tests: greedy matches over a 4 KiB or 8 KiB dictionary,
// Shannon-Fano trees from the symbol counts, coded as the application note of
// the ZIP format describes. It exists to feed the decoder valid streams.
#pragma once

#include <cstdint>
#include <vector>

namespace legacy_test {

struct ImplodeToken {
    std::uint32_t distance = 0;  // 0 = literal
    std::uint32_t length = 0;    // match length, or the literal byte
};

struct ImplodeVariant {
    bool bigDictionary = false;  // 8 KiB (general purpose flag bit 1)
    bool literalTree = false;    // literals through their own tree (bit 2)
    std::uint16_t Flags() const { return static_cast<std::uint16_t>((bigDictionary ? 2 : 0) | (literalTree ? 4 : 0)); }
    std::uint32_t MinLength() const { return literalTree ? 3 : 2; }
    std::uint32_t MaxLength() const { return MinLength() + 63 + 255; }
    std::uint32_t Dictionary() const { return bigDictionary ? 8192 : 4096; }
};

// Matches may reach before the first byte, where the dictionary reads as zeros.
std::vector<ImplodeToken> FindImplodeTokens(const std::vector<std::uint8_t>& input, const ImplodeVariant& v);

// Trees and data for the given tokens.
std::vector<std::uint8_t> ImplodeTokens(const std::vector<ImplodeToken>& tokens, const ImplodeVariant& v);

inline std::vector<std::uint8_t> Implode(const std::vector<std::uint8_t>& input, const ImplodeVariant& v) {
    return ImplodeTokens(FindImplodeTokens(input, v), v);
}

// Code lengths (1 to 16) of a complete prefix code for the given counts; every
// symbol gets a code, as the tree descriptions require.
std::vector<std::uint8_t> CodeLengths(std::vector<std::uint64_t> counts, int maxLength);

}  // namespace legacy_test
