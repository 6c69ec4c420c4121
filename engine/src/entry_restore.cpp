// Restoring an extracted file's or folder's time stamp and attributes.
#include "engine/entry_restore.h"

#include "engine/entry_times.h"
#include "platform/attributes.h"
#include "platform/zip_names.h"

namespace engine {
namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegularFile = 0100000;
constexpr std::uint32_t kUnixDirectory = 0040000;

}  // namespace

void RestoreEntryStamp(int fd, const TZipEntry& entry, bool folder) {
    const CentralHeader& header = entry.Central;
    if (auto when = EntryModificationTime(header, entry.Extra())) platform::SetModificationTimeOn(fd, when->when);
    // A read-only folder means nothing to the folder's users, only to its own.
    std::optional<std::uint16_t> attributes;
    if (!folder) attributes = static_cast<std::uint16_t>(header.externalAttributes & 0xFFFF);
    std::optional<std::uint32_t> permissions;
    // The bits of a link or a device would mean something else here.
    const std::uint32_t type = (header.externalAttributes >> 16) & kUnixTypeMask;
    const bool plainType = type == 0 || type == (folder ? kUnixDirectory : kUnixRegularFile);
    if (header.hostSystem == platform::ZIP_HOST_UNIX && plainType) permissions = header.externalAttributes;
    if (attributes || permissions) platform::SetEntryModeOn(fd, attributes, permissions);
}

void RestoreLinkStamp(int dir, const std::string& name, const TZipEntry& entry) {
    if (auto when = EntryModificationTime(entry.Central, entry.Extra()))
        platform::SetLinkModificationTime(dir, name, when->when);
}

void RestoreDisketteStamp(const std::string& path, const TZipEntry& entry) {
    if (auto when = EntryModificationTime(entry.Central, entry.Extra()))
        platform::SetFileModificationTime(path, when->when);
}

}  // namespace engine
