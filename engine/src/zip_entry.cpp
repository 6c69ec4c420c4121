// The two forms of an entry's name.
#include "engine/zip_entry.h"

#include <algorithm>

#include "platform/zip_names.h"

namespace engine {

std::string DisplayNameFromStored(const std::string& stored, std::uint16_t flags, std::uint8_t hostSystem,
                                  const std::string& extra) {
    std::string name = platform::DecodeEntryName(stored, flags, hostSystem, extra);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string HostNameOf(const TZipEntry& entry) {
    const CentralHeader& c = entry.Central;
    if (!platform::IsRawHostName(entry.StoredName, c.flags, c.hostSystem, entry.Extra)) return entry.DisplayName;
    std::string name = entry.StoredName;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void SetEntryName(TZipEntry& entry, const std::string& displayName) {
    std::string slashed = displayName;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    platform::StoredName stored = platform::EncodeEntryName(slashed);
    // Names come from host paths, which are far shorter (PATH_MAX); this only
    // keeps the length field true.
    if (stored.bytes.size() > kMaxNameBytes) stored.bytes.resize(kMaxNameBytes);
    entry.StoredName = stored.bytes;
    entry.Central.nameLength = static_cast<std::uint16_t>(stored.bytes.size());
    if (stored.utf8) entry.Central.flags |= platform::ZIP_FLAG_UTF8;
    else entry.Central.flags &= static_cast<std::uint16_t>(~platform::ZIP_FLAG_UTF8);
    entry.DisplayName = DisplayNameFromStored(entry.StoredName, entry.Central.flags, entry.Central.hostSystem, "");
}

std::string TitleOf(const std::string& displayName) {
    auto slash = displayName.find_last_of('\\');
    return slash == std::string::npos ? displayName : displayName.substr(slash + 1);
}

}  // namespace engine
