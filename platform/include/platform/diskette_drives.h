// The diskette drives of a running program, shared by every front end: the
// [Drives] section of the settings file becomes the installed drives a: and b:.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/diskette_provider.h"

namespace platform {

// Reads the [Drives] section of the settings file at `iniPath` and installs its
// drives as the program's diskette drives (replacing any installed before).
// A mapping that cannot be understood is left out, its reason added to
// `errors`. Returns the installed drives; none configured gives an empty set.
std::shared_ptr<DisketteProvider> InstallDisketteDrivesFrom(const std::string& iniPath,
                                                            std::vector<std::string>* errors);

// True when the drive is configured and its media are image files, so the
// user may put another image in it.
bool DriveTakesImageFiles(char letter);

}  // namespace platform
