// Just enough of the ZIP layout to find each member of an archive made by
// another tool: the end record, the central directory (method, flags, sizes,
// CRC) and the local header in front of the member's data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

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
std::vector<ZipMember> ReadZipMembers(const std::vector<std::uint8_t>& archive);

// The member's compressed bytes (an encryption header included).
std::vector<std::uint8_t> MemberData(const std::vector<std::uint8_t>& archive, const ZipMember& member);

}  // namespace test_support
