// One catalogue entry: its central header as stored, the owned comment and extra
// field, and the two forms of its name.
#pragma once

#include <cstddef>
#include <string>

#include "engine/zip_records.h"
#include "platform/attributes.h"

namespace engine {

// The most bytes a stored name can have: its length field has 16 bits. Names
// are kept whole up to there, in the catalogue as in every record written.
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;

struct TZipEntry {
    CentralHeader Central;   // exactly what is written back as the entry's central header
    std::string Comment;     // Central.commentLength bytes; empty when absent
    std::string Extra;       // Central.extraLength bytes, kept and written back unchanged
    std::string DisplayName; // UTF-8, "\" separators, every character of the stored name
    std::string StoredName;  // the name bytes as stored (OEM or UTF-8, "/" separators)

    bool Encrypted() const { return Central.flags & kFlagEncrypted; }
    bool IsVolumeLabel() const { return Central.externalAttributes & platform::FA_VOLUME; }
    // A symbolic link made on Unix: its data is the link's target.
    bool IsSymbolicLink() const {
        return Central.hostSystem == kHostUnix && ((Central.externalAttributes >> 16) & kUnixTypeMask) == kUnixLink;
    }

    static constexpr std::uint8_t kHostUnix = 3;
    static constexpr std::uint32_t kUnixTypeMask = 0170000;
    static constexpr std::uint32_t kUnixLink = 0120000;
};

// The display form of stored name bytes: decoded by the bit-11 / Unicode Path /
// host rule, "/" turned into "\", never cut.
std::string DisplayNameFromStored(const std::string& stored, std::uint16_t flags, std::uint8_t hostSystem,
                                  const std::string& extra);

// The name a file made of the entry takes on the host ("\" separators): the
// display name, or for a name made on Unix in another character set than
// UTF-8 (shown with U+FFFD) its stored bytes, as its creator had them.
std::string HostNameOf(const TZipEntry& entry);

// Sets the entry's names from a display name (as the adding code does): the
// stored form in CP437 when possible, else UTF-8 with flag bit 11; name length follows.
void SetEntryName(TZipEntry& entry, const std::string& displayName);

// The part of a display name after its last "\" (empty for directory names).
std::string TitleOf(const std::string& displayName);

}  // namespace engine
