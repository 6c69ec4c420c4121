// The volume labels PKBACK# 001, PKBACK# 002, ... of a diskette set.
#include <cstdio>

#include "engine/zip_file.h"
#include "platform/diskette_provider.h"
#include "span_support.h"

namespace engine {

std::string DiskNumberDigits(unsigned disk) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", (disk + 1) % 1000);
    return digits;
}

std::string DisketteLabelFileName(unsigned disk) { return "PKBACK#." + DiskNumberDigits(disk); }

std::string DisketteLabelText(unsigned disk) { return "PKBACK# " + DiskNumberDigits(disk); }

bool TZipFile::LabelIs(const std::string& root, const std::string& label) {
    auto found = platform::SearchVolumeLabel(root);
    return found && *found == label;
}

}  // namespace engine
