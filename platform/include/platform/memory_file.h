// A file held in a string of its caller's: the data of a symbolic link on its
// way into an archive or out of one goes through the same handles as a file's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

namespace platform {

// Reads come from `bytes` and writes go into it, from position 0; `bytes`
// must outlive the handle. A write that would take it past `limit` bytes
// moves only what fits.
std::unique_ptr<FileBackend> MemoryFileOver(std::string& bytes, std::size_t limit = std::string::npos);

}  // namespace platform
