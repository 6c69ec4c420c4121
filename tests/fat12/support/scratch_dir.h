// Scratch directories and host files for the diskette tests (and the folders
// that build on them), on top of the shared test helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/scratch_dir.h"

namespace testing_support {

using test_support::ScratchDir;

// Empty when the file cannot be read, so that a comparison with it just fails.
std::vector<std::uint8_t> readHostFile(const std::string& path);
void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& data);
// Reproducible bytes that do not compress.
std::vector<std::uint8_t> noiseBytes(std::size_t count, std::uint32_t seed);

}  // namespace testing_support
