#include "platform/diskette_drives.h"

#include "platform/inifile.h"

namespace platform {

std::shared_ptr<DisketteProvider> InstallDisketteDrivesFrom(const std::string& iniPath,
                                                            std::vector<std::string>* errors) {
    IniFile ini(iniPath);
    auto provider = DisketteProviderFromIni(ini, errors);
    InstallDiskettes(provider);
    return provider;
}

bool DriveTakesImageFiles(char letter) {
    auto provider = InstalledDiskettes();
    auto* drive = provider ? provider->Drive(letter) : nullptr;
    return drive && drive->mapping().kind() != fat12::MediumKind::BlockDevice;
}

}  // namespace platform
