#include "zip_layout.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace legacy_test {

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

}  // namespace

std::vector<ZipMember> ReadMembers(const std::vector<std::uint8_t>& archive) {
    if (archive.size() < 22) throw std::runtime_error("too short for an end record");
    std::size_t end = archive.size() - 22;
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
        if (at + 46 + nameLength > archive.size()) throw std::runtime_error("name runs past the end");
        m.name.assign(archive.begin() + at + 46, archive.begin() + at + 46 + nameLength);

        if (Le(archive, local, 4) != kLocalSignature) throw std::runtime_error("bad local header");
        m.dataOffset = local + 30 + Le(archive, local + 26, 2) + Le(archive, local + 28, 2);
        if (m.dataOffset + m.packedSize > archive.size()) throw std::runtime_error("member data runs past the end");
        members.push_back(m);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return members;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace legacy_test
