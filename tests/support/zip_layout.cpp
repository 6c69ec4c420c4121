#include "test_support/zip_layout.h"

#include <stdexcept>

namespace test_support {
namespace {

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    if (at + width > b.size()) throw std::runtime_error("record runs past the end of the archive");
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;

}  // namespace

std::vector<ZipMember> ReadZipMembers(const std::vector<std::uint8_t>& archive) {
    if (archive.size() < kEndRecordSize) throw std::runtime_error("too short for an end record");
    std::size_t end = archive.size() - kEndRecordSize;
    while (Le(archive, end, 4) != kEndSignature) {
        if (end == 0) throw std::runtime_error("no end record");
        --end;
    }
    const std::uint32_t count = Le(archive, end + 10, 2);
    std::size_t at = Le(archive, end + 16, 4);

    std::vector<ZipMember> members;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Le(archive, at, 4) != kCentralSignature) throw std::runtime_error("bad central header");
        ZipMember m;
        m.flags = static_cast<std::uint16_t>(Le(archive, at + 8, 2));
        m.method = static_cast<std::uint16_t>(Le(archive, at + 10, 2));
        m.crc = Le(archive, at + 16, 4);
        m.packedSize = Le(archive, at + 20, 4);
        m.unpackedSize = Le(archive, at + 24, 4);
        const std::uint32_t nameLength = Le(archive, at + 28, 2);
        const std::uint32_t extraLength = Le(archive, at + 30, 2);
        const std::uint32_t commentLength = Le(archive, at + 32, 2);
        const std::size_t local = Le(archive, at + 42, 4);
        const std::size_t nameAt = at + kCentralHeaderSize;
        if (nameAt + nameLength > archive.size()) throw std::runtime_error("name runs past the end");
        m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(nameAt),
                      archive.begin() + static_cast<std::ptrdiff_t>(nameAt + nameLength));

        if (Le(archive, local, 4) != kLocalSignature) throw std::runtime_error("bad local header");
        m.dataOffset = local + kLocalHeaderSize + Le(archive, local + 26, 2) + Le(archive, local + 28, 2);
        if (m.dataOffset + m.packedSize > archive.size()) throw std::runtime_error("member data runs past the end");
        members.push_back(m);
        at = nameAt + nameLength + extraLength + commentLength;
    }
    return members;
}

std::vector<std::uint8_t> MemberData(const std::vector<std::uint8_t>& archive, const ZipMember& member) {
    if (member.dataOffset + member.packedSize > archive.size())
        throw std::runtime_error("member data runs past the end");
    return {archive.begin() + static_cast<std::ptrdiff_t>(member.dataOffset),
            archive.begin() + static_cast<std::ptrdiff_t>(member.dataOffset + member.packedSize)};
}

}  // namespace test_support
