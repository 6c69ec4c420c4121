// A simple reducer for tests. Two layers, as the format has them: matches and
// literals become an intermediate byte stream (144 escapes a copy; 144,0 is a
// plain 144), and each intermediate byte is coded through the follower set of
// the byte before it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace legacy_test {

// Literals and copies of the input as intermediate bytes for factor 1 to 4.
// Copies may reach before the first byte, where the window reads as zeros.
std::vector<std::uint8_t> ReduceIntermediate(const std::vector<std::uint8_t>& input, int factor);

// Follower sets: for each byte value the bytes that may follow it, at most 63.
using FollowerSets = std::array<std::vector<std::uint8_t>, 256>;

// The most frequent followers of each byte, at most `maxFollowers` a set.
FollowerSets ChooseFollowers(const std::vector<std::uint8_t>& intermediate, int maxFollowers);

// The sets, then the intermediate bytes coded through them.
std::vector<std::uint8_t> PackReduced(const std::vector<std::uint8_t>& intermediate, const FollowerSets& sets);

inline std::vector<std::uint8_t> Reduce(const std::vector<std::uint8_t>& input, int factor, int maxFollowers = 63) {
    const auto intermediate = ReduceIntermediate(input, factor);
    return PackReduced(intermediate, ChooseFollowers(intermediate, maxFollowers));
}

}  // namespace legacy_test
