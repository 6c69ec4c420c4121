// How names and comments stored in ZIP records become the program's UTF-8 text,
// and how the program's names are stored so that other tools read them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint16_t ZIP_FLAG_UTF8 = 0x0800;  // general-purpose flag bit 11
inline constexpr std::uint16_t ZIP_EXTRA_UNICODE_PATH = 0x7075;
inline constexpr std::uint8_t ZIP_HOST_UNIX = 3;

// Bit 11 set: already UTF-8. Otherwise a Unicode Path extra field whose CRC
// matches the stored bytes gives the name; otherwise a Unix-made entry that is
// valid UTF-8 is taken as such; everything else is CP437. A raw name (below)
// is shown with U+FFFD for each byte that is no UTF-8.
std::string DecodeEntryName(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem,
                            std::string_view extra);
// A name made on Unix in some other character set than UTF-8, and no Unicode
// Path field for it: its creator's bytes, which a file made of it takes as they are.
bool IsRawHostName(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem, std::string_view extra);
// The same rule without the extra field, for comments.
std::string DecodeEntryText(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem);

// The name a method is shown by ("Stored", "Deflated(N)", ...; "Unknown" for the
// rest); deflate's name tells its level from general-purpose flag bits 1 and 2.
const char* MethodDisplayName(std::uint16_t method, std::uint16_t flags);

struct StoredName {
    std::string bytes;
    bool utf8;  // set general-purpose bit 11
};
// Pure ASCII as it is; any other text as UTF-8 with bit 11, which every current
// reader honours (an unmarked CP437 name comes out garbled on Linux). Bytes
// that are no valid UTF-8 are kept as they are, without the mark.
StoredName EncodeEntryName(std::string_view text);

}  // namespace platform
