// Just enough of the ZIP format to find members in archives made by other tools:
// the central directory gives method, flags, sizes and CRC, the local header
// where the member's data starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "member_window.h"

namespace unpack_test {

struct ZipMember {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    Bytes data;  // the member's compressed bytes (encryption header included)
};

std::vector<ZipMember> ReadZipMembers(const Bytes& archive);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& data);

// Runs a program with an argument vector (no shell); gives its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& workDir);

// A fresh directory under $TMPDIR, removed with its files at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace unpack_test
