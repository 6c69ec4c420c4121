// tarvo-cli format DRIVE --size 360|720|122|144 [--quick] [--label TEXT]:
// formats the diskette in a drive of the [Drives] mapping.
#include <cstdio>
#include <string>

#include "archive_access.h"
#include "commands.h"
#include "diskette_drives.h"
#include "platform/diskette_provider.h"
#include "platform/volume_label.h"

namespace cli {
namespace {

// "a:", "A:", "a" or "A:\\" name drive A.
char DriveLetterOf(const std::string& text) {
    if (text.empty() || text.size() > 3) return 0;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c < 'A' || c > 'Z') return 0;
    if (text.size() >= 2 && text[1] != ':') return 0;
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/') return 0;
    return c;
}

}  // namespace

int RunFormat(const Options& options) {
    const auto size = options.Value("size");
    unsigned sizeCode = 0;
    if (size == "360" || size == "720" || size == "122" || size == "144") sizeCode = static_cast<unsigned>(std::stoul(*size));
    const char drive = DriveLetterOf(options.operands[0]);
    if (drive == 0) return UsageError(options, "DRIVE is a: or b:");
    if (sizeCode == 0) return UsageError(options, "--size takes 360, 720, 122 or 144");
    auto provider = platform::InstalledDiskettes();
    if (!provider || !provider->Drive(drive)) {
        std::fprintf(stderr, "tarvo-cli: drive %c: is not mapped in the [Drives] section of the settings\n", drive);
        return kExitUsage;
    }
    const auto label = options.Value("label").value_or("");
    std::string refused;
    if (!platform::DosVolumeLabel(label, &refused)) {
        ErrorBox(platform::RefusedLabelText(refused));
        return kExitUsage;
    }
    return FormatDiskette(drive, sizeCode, options.Has("quick"), false, label.c_str(), options.Has("yes"))
               ? kExitOk
               : kExitFailed;
}

}  // namespace cli
