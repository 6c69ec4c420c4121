// Builds small ZIP archives byte by byte, so tests can shape (and damage) every field.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"

namespace testzip {

struct Member {
    Member(std::string n = "", std::string d = "", std::uint16_t f = 0)
        : name(std::move(n)), data(std::move(d)), flags(f) {}
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    std::uint8_t host = 0;
    std::uint32_t external = 0x20;
    std::string extra;
    std::string localExtra;
    std::string comment;
    std::uint16_t date = (41 << 9) | (6 << 5) | 15;  // 2021-06-15
    std::uint16_t time = (13 << 11) | (45 << 5) | 15;  // 13:45:30
    std::uint16_t method = 0;
};

struct Built {
    std::string bytes;
    std::vector<std::size_t> centralHeaders;  // where each central header starts
    std::size_t centralOffset = 0;
    std::size_t endOffset = 0;
    std::size_t zip64RecordOffset = 0;  // with zip64
};

inline void Le16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, std::uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}
inline void Le64(std::string& s, std::uint64_t v) {
    Le32(s, static_cast<std::uint32_t>(v));
    Le32(s, static_cast<std::uint32_t>(v >> 32));
}
inline void PutLe16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    PutLe16(s, at, static_cast<std::uint16_t>(v));
    PutLe16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// `prefix` stands for an executable stub; offsets count from the file's start.
// `zip64`: the central headers hold the escape values and a Zip64 field with
// the sizes and the offset, and the Zip64 end record and its locator come
// before an end record of escape values, as writers of large archives make them.
inline Built Build(const std::vector<Member>& members, const std::string& comment = "", const std::string& prefix = "",
                   std::uint16_t thisDisk = 0, std::uint16_t centralDisk = 0, bool zip64 = false) {
    Built b;
    b.bytes = prefix;
    std::vector<std::size_t> locals;
    for (const auto& m : members) {
        locals.push_back(b.bytes.size());
        std::uint32_t crc = platform::Crc32(0, m.data.data(), m.data.size());
        b.bytes += "PK\x03\x04";
        b.bytes += '\x14';
        b.bytes += '\0';
        Le16(b.bytes, m.flags);
        Le16(b.bytes, m.method);
        Le16(b.bytes, m.time);
        Le16(b.bytes, m.date);
        Le32(b.bytes, crc);
        Le32(b.bytes, static_cast<std::uint32_t>(m.data.size()));
        Le32(b.bytes, static_cast<std::uint32_t>(m.data.size()));
        Le16(b.bytes, static_cast<std::uint32_t>(m.name.size()));
        Le16(b.bytes, static_cast<std::uint32_t>(m.localExtra.size()));
        b.bytes += m.name + m.localExtra + m.data;
    }
    b.centralOffset = b.bytes.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        b.centralHeaders.push_back(b.bytes.size());
        b.bytes += "PK\x01\x02";
        b.bytes += '\x14';
        b.bytes += static_cast<char>(m.host);
        b.bytes += '\x14';
        b.bytes += '\0';
        Le16(b.bytes, m.flags);
        Le16(b.bytes, m.method);
        Le16(b.bytes, m.time);
        Le16(b.bytes, m.date);
        Le32(b.bytes, platform::Crc32(0, m.data.data(), m.data.size()));
        std::string extra = m.extra;
        if (zip64) {
            std::string field;
            Le16(field, 0x0001);
            Le16(field, 24);
            Le64(field, m.data.size());
            Le64(field, m.data.size());
            Le64(field, locals[i]);
            extra = field + extra;
        }
        Le32(b.bytes, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.data.size()));
        Le32(b.bytes, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.data.size()));
        Le16(b.bytes, static_cast<std::uint32_t>(m.name.size()));
        Le16(b.bytes, static_cast<std::uint32_t>(extra.size()));
        Le16(b.bytes, static_cast<std::uint32_t>(m.comment.size()));
        Le16(b.bytes, 0);
        Le16(b.bytes, 0);
        Le32(b.bytes, m.external);
        Le32(b.bytes, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(locals[i]));
        b.bytes += m.name + extra + m.comment;
    }
    const std::size_t centralEnd = b.bytes.size();
    if (zip64) {
        b.zip64RecordOffset = b.bytes.size();
        b.bytes += "PK\x06\x06";
        Le64(b.bytes, 44);  // the record's size after this field
        Le16(b.bytes, 45);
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
    Le32(b.bytes, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(centralEnd - b.centralOffset));
    Le32(b.bytes, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(b.centralOffset));
    Le16(b.bytes, static_cast<std::uint32_t>(comment.size()));
    b.bytes += comment;
    return b;
}

// A private directory for one test's files, removed afterwards.
class TempDir {
public:
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string p = dir_.file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::string& Path() const { return dir_.path(); }

private:
    test_support::ScratchDir dir_;
};

// A scripted user whose surprises fail the test.
struct User : platform::ScriptedResponder {
    User() : platform::ScriptedResponder([](const std::string& what) { ADD_FAILURE() << what; }) {}
};

inline std::vector<Member> ThreeMembers() {
    return {{"README.TXT", "hello\r\n"}, {"DOCS/READ.ME", "read me"}, {"DOCS/", ""}};
}

}  // namespace testzip
