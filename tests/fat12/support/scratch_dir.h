// A private scratch directory for one test, removed with its contents after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::uint8_t> readHostFile(const std::string& path);
void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& data);
// Reproducible bytes that do not compress.
std::vector<std::uint8_t> noiseBytes(std::size_t count, std::uint32_t seed);

}  // namespace testing_support
