// Inputs for the round trips: edge sizes, text, noise, long runs, leading
// zeros (matches into the zero-filled window), plenty of the escape byte 144,
// and sizes that wrap the decoders' windows several times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_test {

struct SampleInput {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<SampleInput> SampleInputs();

std::vector<std::uint8_t> TextLike(std::size_t size, unsigned seed);
std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed);

}  // namespace legacy_test
