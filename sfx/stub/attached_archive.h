// The archive appended to the running program's own file.
#pragma once

#include <memory>
#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

struct AttachedArchive {
    std::unique_ptr<ByteSource> source;
    Layout layout;
};

// Opens the program's own file and reads the archive's layout; false after
// saying on standard error why there is no sound archive (`program` names the
// program in the message).
bool OpenAttachedArchive(const std::string& program, AttachedArchive& archive);

}  // namespace sfx
