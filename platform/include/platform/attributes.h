// DOS attribute bytes of host files, and the Unix permissions kept in the high
// word of external attributes by archives made on Unix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::uint16_t FA_READONLY = 0x01;
inline constexpr std::uint16_t FA_HIDDEN = 0x02;
inline constexpr std::uint16_t FA_SYSTEM = 0x04;
inline constexpr std::uint16_t FA_VOLUME = 0x08;
inline constexpr std::uint16_t FA_DIRECTORY = 0x10;
inline constexpr std::uint16_t FA_ARCHIVE = 0x20;

// Nothing when the path does not exist.
std::optional<std::uint16_t> DosAttributesOf(const std::string& path);
// The same byte from a host mode (st_mode) already at hand and the path it belongs to.
std::uint16_t DosAttributesFromMode(unsigned mode, const std::string& path);
// The type and permission bits (st_mode) of a host path, following links;
// nothing when it does not exist or a diskette drive holds it.
std::optional<std::uint32_t> HostModeOf(const std::string& path);
// The mode recorded for a file whose host gives none (a file on a diskette):
// a directory 0755, anything else a regular file 0644, write bits cleared when
// the attributes say read-only.
std::uint32_t UnixModeFromDos(std::uint16_t attributes);

// Read-only clears every write bit; without it the owner's write bit comes back.
// The other bits have no host meaning.
bool SetDosAttributes(const std::string& path, std::uint16_t attributes);

// Applies the permission bits of a Unix mode (high word of the external
// attributes of a host-3 entry); setuid, setgid and sticky are never set.
bool ApplyUnixPermissions(const std::string& path, std::uint32_t externalAttributes);

// The same two changes on an open host file or directory, through its
// descriptor, so that no link met on a path can carry them to another file: the
// DOS attributes when given, then the Unix permissions when given (and not
// none), in one change of mode, none when the mode is already what they make.
bool SetEntryModeOn(int fd, std::optional<std::uint16_t> attributes, std::optional<std::uint32_t> externalAttributes);

}  // namespace platform
