// Just enough of the ZIP layout to find each member of a test archive: the end
// record, the central directory and the local header in front of the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_test {

struct ZipMember {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::size_t dataOffset = 0;  // first byte behind the local header, its name and extra field
};

// The members in central directory order; throws std::runtime_error on a layout
// that does not hold together.
std::vector<ZipMember> ReadMembers(const std::vector<std::uint8_t>& archive);

std::vector<std::uint8_t> ReadFile(const std::string& path);

}  // namespace legacy_test
