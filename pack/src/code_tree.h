// Huffman code construction for one block: code lengths from the symbol
// frequencies, limited to the tree's longest code, then canonical codes.
#pragma once

#include <array>
#include <cstdint>

#include "deflate_tables.h"

namespace velpack {

inline constexpr int kMaxNodes = 2 * kLiteralLengthSymbols + 1;  // 573: leaves and interior nodes
inline constexpr int kHeapSize = kMaxNodes;

// Bit lengths of the open block under the two code choices (tree header
// included for the dynamic one).
struct BlockLengths {
    std::int64_t dynamicBits = 0;
    std::int64_t fixedBits = 0;
};

// One tree of `symbols` leaves. Frequencies are counted by the block coder;
// BuildCodeTree fills in lengths, codes and the largest used symbol.
struct CodeTree {
    int symbols = 0;
    int longestCode = 0;
    const std::uint8_t* extraBits = nullptr;  // per symbol from extraBase on, or none
    int extraBase = 0;
    const std::uint8_t* fixedLengths = nullptr;  // the fixed code's lengths, or none

    std::array<std::uint32_t, kMaxNodes> freq{};
    std::array<std::uint8_t, kMaxNodes> length{};  // also the length of interior nodes while building
    std::array<std::uint16_t, kMaxNodes> code{};    // bit-reversed, ready for the bit writer
    std::array<std::uint16_t, kMaxNodes> parent{};
    int maxCode = -1;

    void ClearFrequencies() { freq.fill(0); }
    int ExtraBitsOf(int symbol) const {
        return extraBits && symbol >= extraBase ? extraBits[symbol - extraBase] : 0;
    }
};

// Builds the code of `tree`; adds the block's bits under this tree to `lengths`.
void BuildCodeTree(CodeTree& tree, BlockLengths& lengths);

}  // namespace velpack
