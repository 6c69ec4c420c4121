// A file opened for reading as a ByteSource (POSIX and Windows implementations).
#pragma once

#include <memory>
#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

// The file at `path` (UTF-8), or nothing with the system's reason in `error`.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, std::string& error);

}  // namespace sfx
