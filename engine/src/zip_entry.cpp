// The two forms of an entry's name.
#include "engine/zip_entry.h"

#include <algorithm>

#include "platform/zip_names.h"

namespace engine {

std::string DisplayNameFromStored(const std::string& stored, std::uint16_t flags, std::uint8_t hostSystem,
                                  const std::string& extra) {
    std::string name = platform::DecodeEntryName(stored, flags, hostSystem, extra);
    std::replace(name.begin(), name.end(), '/', '\\');
    // Keep at most 255 characters; the stored bytes stay whole for writing back.
    // No name of fewer bytes can have more characters.
    if (name.size() <= kMaxDisplayNameChars) return name;
    std::size_t chars = 0;
    // In UTF-8 each byte after a character's first has the form 10xxxxxx, so only first bytes are
    // counted. The cut lands on the first byte of the character past the limit, never inside one.
    for (std::size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
        if (++chars > kMaxDisplayNameChars) {
            name.resize(at);
            break;
        }
    }
    return name;
}

// The display name is derived again from the bytes just stored, not copied from the argument, so
// it matches what those bytes and flags decode to.
void SetEntryName(TZipEntry& entry, const std::string& displayName) {
    std::string slashed = displayName;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    platform::StoredName stored = platform::EncodeEntryName(slashed);
    // The header holds the name's length in sixteen bits; cutting here first keeps nameLength
    // equal to the size of StoredName.
    if (stored.bytes.size() > 0xFFFF) stored.bytes.resize(0xFFFF);
    entry.StoredName = stored.bytes;
    entry.Central.nameLength = static_cast<std::uint16_t>(stored.bytes.size());
    if (stored.utf8) entry.Central.flags |= platform::ZIP_FLAG_UTF8;
    else entry.Central.flags &= static_cast<std::uint16_t>(~platform::ZIP_FLAG_UTF8);
    entry.DisplayName = DisplayNameFromStored(entry.StoredName, entry.Central.flags, entry.Central.hostSystem, "");
}

// Without a backslash the whole name is the title; a name that ends in a backslash gives an empty
// one.
std::string TitleOf(const std::string& displayName) {
    auto slash = displayName.find_last_of('\\');
    return slash == std::string::npos ? displayName : displayName.substr(slash + 1);
}

}  // namespace engine
