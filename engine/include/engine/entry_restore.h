// What an extracted file takes over from its entry once its data proved sound.
#pragma once

#include <string>

#include "engine/zip_records.h"

namespace engine {

// The entry's DOS date and time, its DOS attributes (low 16 bits), and for an
// entry made on Unix the permission bits of a regular file (never setuid,
// setgid or sticky). Failures are ignored: the data is what counts.
void RestoreEntryStamp(const std::string& path, const CentralHeader& header);

}  // namespace engine
