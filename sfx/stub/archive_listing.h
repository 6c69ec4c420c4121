// Listing and testing the attached archive.
#pragma once

#include "sfx/zip_layout.h"

namespace sfx {

// One line per entry and a total. Gives 0.
int ListArchive(const Layout& layout);

// Expands every file without writing it and checks its CRC. Gives 0 when all
// are sound, 1 otherwise.
int TestArchive(ByteSource& source, const Layout& layout);

}  // namespace sfx
