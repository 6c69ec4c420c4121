// Extracting the attached archive into a folder.
#pragma once

#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

enum class Overwrite { kAsk, kAlways, kNever };

// Extracts every entry below `folder` that the program of `form` can expand.
// Gives 0 when every entry was extracted (or kept by choice), 1 when some
// failed, 2 when the folder cannot be used.
int ExtractArchive(ByteSource& source, const Layout& layout, const std::string& folder, Overwrite overwrite,
                   StubForm form);

}  // namespace sfx
