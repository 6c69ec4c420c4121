#include "scratch_dir.h"

#include <random>
#include <stdexcept>

#include "test_support/host_files.h"

namespace testing_support {

std::vector<std::uint8_t> readHostFile(const std::string& path) {
    try {
        return test_support::ReadFile(path);
    } catch (const std::runtime_error&) {
        return {};
    }
}

void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    test_support::WriteFile(path, data);
}

std::vector<std::uint8_t> noiseBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

}  // namespace testing_support
