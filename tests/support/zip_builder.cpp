#include "test_support/zip_builder.h"

#include <algorithm>

#include "crc32/crc32.h"

namespace testzip {

void Le16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Le32(std::string& s, std::uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

void Le64(std::string& s, std::uint64_t v) {
    Le32(s, static_cast<std::uint32_t>(v));
    Le32(s, static_cast<std::uint32_t>(v >> 32));
}

void PutLe16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    PutLe16(s, at, static_cast<std::uint16_t>(v));
    PutLe16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t CrcOf(const std::string& data) {
    return ~zipcrc::Update(zipcrc::kPreset, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

namespace {

// The fields both headers share, from the version needed on.
void CommonFields(std::string& out, const Member& m, std::size_t extraLength) {
    const auto size = static_cast<std::uint32_t>(m.data.size());
    Le16(out, 20);  // version needed: 2.0
    Le16(out, m.flags);
    Le16(out, m.method);
    Le16(out, m.time);
    Le16(out, m.date);
    Le32(out, m.crc.value_or(CrcOf(m.data)));
    Le32(out, m.compressedSize.value_or(size));
    Le32(out, m.uncompressedSize.value_or(size));
    Le16(out, static_cast<std::uint32_t>(m.name.size()));
    Le16(out, static_cast<std::uint32_t>(extraLength));
}

}  // namespace

Built Build(const std::vector<Member>& members, const std::string& comment, const std::string& prefix,
            std::uint16_t thisDisk, std::uint16_t centralDisk, bool zip64) {
    Built b;
    b.bytes = prefix;
    std::vector<std::size_t> locals;
    for (const auto& m : members) {
        locals.push_back(b.bytes.size());
        b.bytes += "PK\x03\x04";
        CommonFields(b.bytes, m, m.localExtra.size());
        b.bytes += m.name + m.localExtra + m.data;
    }
    b.centralOffset = b.bytes.size();
    constexpr std::uint32_t kEscape = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member m = members[i];
        if (zip64) {
            std::string field;
            Le16(field, 0x0001);
            Le16(field, 24);
            Le64(field, m.uncompressedSize.value_or(static_cast<std::uint32_t>(m.data.size())));
            Le64(field, m.compressedSize.value_or(static_cast<std::uint32_t>(m.data.size())));
            Le64(field, locals[i]);
            m.extra = field + m.extra;
            m.compressedSize = m.uncompressedSize = kEscape;
        }
        b.centralHeaders.push_back(b.bytes.size());
        b.bytes += "PK\x01\x02";
        b.bytes += '\x14';  // made by version 2.0
        b.bytes += static_cast<char>(m.host);
        CommonFields(b.bytes, m, m.extra.size());
        Le16(b.bytes, static_cast<std::uint32_t>(m.comment.size()));
        Le16(b.bytes, 0);  // disk
        Le16(b.bytes, 0);  // internal attributes
        Le32(b.bytes, m.external);
        Le32(b.bytes, zip64 ? kEscape : static_cast<std::uint32_t>(locals[i]));
        b.bytes += m.name + m.extra + m.comment;
    }
    const std::size_t centralEnd = b.bytes.size();
    if (zip64) {
        b.zip64RecordOffset = b.bytes.size();
        b.bytes += "PK\x06\x06";
        Le64(b.bytes, 44);  // the record's size after this field
        Le16(b.bytes, 45);  // made by and needed: 4.5
        Le16(b.bytes, 45);
        Le32(b.bytes, thisDisk);
        Le32(b.bytes, centralDisk);
        Le64(b.bytes, members.size());
        Le64(b.bytes, members.size());
        Le64(b.bytes, centralEnd - b.centralOffset);
        Le64(b.bytes, b.centralOffset);
        b.bytes += "PK\x06\x07";
        Le32(b.bytes, 0);
        Le64(b.bytes, b.zip64RecordOffset);
        Le32(b.bytes, 1);
    }
    b.endOffset = b.bytes.size();
    b.bytes += "PK\x05\x06";
    Le16(b.bytes, zip64 ? 0xFFFF : thisDisk);
    Le16(b.bytes, zip64 ? 0xFFFF : centralDisk);
    Le16(b.bytes, zip64 ? 0xFFFF : static_cast<std::uint32_t>(members.size()));
    Le16(b.bytes, zip64 ? 0xFFFF : static_cast<std::uint32_t>(members.size()));
    Le32(b.bytes, zip64 ? kEscape : static_cast<std::uint32_t>(centralEnd - b.centralOffset));
    Le32(b.bytes, zip64 ? kEscape : static_cast<std::uint32_t>(b.centralOffset));
    Le16(b.bytes, static_cast<std::uint32_t>(comment.size()));
    b.bytes += comment;
    return b;
}

void ShiftLocalOffsets(Built& built, long shift) {
    constexpr std::size_t kLocalOffsetField = 42;
    for (std::size_t at : built.centralHeaders) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(built.bytes.data() + at + kLocalOffsetField);
        const std::uint32_t offset =
            p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        PutLe32(built.bytes, at + kLocalOffsetField, static_cast<std::uint32_t>(offset + shift));
    }
}

std::string DeflateStoredBlocks(const std::string& data) {
    std::string out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 0xFFFF);
        out += static_cast<char>(at + n == data.size() ? 1 : 0);  // BFINAL, BTYPE 00
        Le16(out, static_cast<std::uint32_t>(n));
        Le16(out, static_cast<std::uint32_t>(~n & 0xFFFF));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    return out;
}

}  // namespace testzip
