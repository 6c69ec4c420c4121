// Temporary files: always created exclusively under an unguessable name, so no
// other process can plant a file or a link where the program will write.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

// $TMPDIR when set and not empty, else /tmp.
std::string TempDirectory();

// Creates an empty file "<prefix>XXXXXX" in the temporary directory and returns
// its path, or an empty string when it cannot be created.
std::string GetTempFileName(const std::string& prefix = "FSY");

// As above, but hands back the file open for reading and writing.
HFILE CreateTempFile(std::string& path, const std::string& prefix = "FSY");

}  // namespace platform
