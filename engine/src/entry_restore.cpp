// Restoring an extracted file's time stamp and attributes.
#include "engine/entry_restore.h"

#include "engine/safe_target.h"
#include "platform/attributes.h"
#include "platform/dostime.h"
#include "platform/zip_names.h"

namespace engine {
namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegularFile = 0100000;

}  // namespace

void RestoreEntryStamp(const std::string& path, const CentralHeader& header) {
    if (auto when = platform::DosToUnix({header.date, header.time})) platform::SetFileModificationTime(path, *when);
    if (IsDriveLetterPath(path)) return;  // a diskette keeps DOS attributes of its own
    platform::SetDosAttributes(path, static_cast<std::uint16_t>(header.externalAttributes & 0xFFFF));
    if (header.hostSystem != platform::ZIP_HOST_UNIX) return;
    // The bits of a link or a device would mean something else on a plain file.
    std::uint32_t type = (header.externalAttributes >> 16) & kUnixTypeMask;
    if (type == 0 || type == kUnixRegularFile) platform::ApplyUnixPermissions(path, header.externalAttributes);
}

}  // namespace engine
