// A simple shrinker for tests: LZW with codes of 9 to 13 bits, raising the code
// size with 256,1 before a code needs the extra bit, and, once every code is
// taken, a partial clear with 256,2 that frees the strings nothing extends so
// their codes are reused.
#pragma once

#include <cstdint>
#include <vector>

namespace legacy_test {

struct ShrinkStats {
    int codeSizeIncreases = 0;
    int partialClears = 0;
    int reusedCodes = 0;          // codes handed out again after a clear
    int undefinedCodeUses = 0;    // codes sent before the decoder can know them
};

std::vector<std::uint8_t> Shrink(const std::vector<std::uint8_t>& input, ShrinkStats* stats = nullptr);

}  // namespace legacy_test
