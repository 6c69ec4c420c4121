#include "platform/zip_names.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/crc32.h"

namespace platform {
namespace {

std::uint16_t Le16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t Le32(std::string_view s, std::size_t at) {
    return Le16(s, at) | static_cast<std::uint32_t>(Le16(s, at + 2)) << 16;
}

// The name of a valid version-1 Unicode Path field for these stored bytes, if any.
std::optional<std::string> UnicodePathName(std::string_view stored, std::string_view extra) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        std::uint16_t id = Le16(extra, at);
        std::size_t size = Le16(extra, at + 2);
        if (at + 4 + size > extra.size()) break;  // a damaged block ends the walk
        if (id == ZIP_EXTRA_UNICODE_PATH && size >= 5 && extra[at + 4] == 1) {
            std::uint32_t crc = Le32(extra, at + 5);
            std::string_view name = extra.substr(at + 9, size - 5);
            if (crc == Crc32(0, stored.data(), stored.size()) && IsValidUtf8(name)) return std::string(name);
        }
        at += 4 + size;
    }
    return std::nullopt;
}

}  // namespace

std::string DecodeEntryText(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem) {
    // Plain ASCII, as most names are, reads the same in every one of the rules below.
    if (std::all_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(stored);
    if ((flags & ZIP_FLAG_UTF8) && IsValidUtf8(stored)) return std::string(stored);
    if (hostSystem == ZIP_HOST_UNIX && IsValidUtf8(stored)) return std::string(stored);
    return Cp437ToUtf8(stored);
}

std::string DecodeEntryName(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem,
                            std::string_view extra) {
    if (!(flags & ZIP_FLAG_UTF8))
        if (auto name = UnicodePathName(stored, extra)) return *name;
    if (hostSystem == ZIP_HOST_UNIX && !IsValidUtf8(stored)) return Utf8WithReplacements(stored);
    return DecodeEntryText(stored, flags, hostSystem);
}

bool IsRawHostName(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem, std::string_view extra) {
    if (hostSystem != ZIP_HOST_UNIX || IsValidUtf8(stored)) return false;
    return (flags & ZIP_FLAG_UTF8) || !UnicodePathName(stored, extra);
}

StoredName EncodeEntryName(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bytes that are no UTF-8 (a host name in some other character set) go in
    // as they are, unmarked, as archives made on Unix hold their creator's bytes.
    return {std::string(text), !ascii && IsValidUtf8(text)};
}

const char* MethodDisplayName(std::uint16_t method, std::uint16_t flags) {
    switch (method) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 2: return "Reduced-1";
    case 3: return "Reduced-2";
    case 4: return "Reduced-3";
    case 5: return "Reduced-4";
    case 6: return "Imploded";
    case 7: return "Tokenized";
    case 8:
        if ((flags & 6) == 6) return "Deflated(S)";
        if (flags & 4) return "Deflated(F)";
        if (flags & 2) return "Deflated(X)";
        return "Deflated(N)";
    // Methods of later versions of the format, as other tools write them.
    case 9: return "Deflate64";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 98: return "PPMd";
    default: return "Unknown";
    }
}

}  // namespace platform
