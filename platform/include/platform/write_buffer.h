// Write combining for a file that is written mostly front to back, like an
// archive being built: many small writes become a few large ones, and going
// back a short way to fill in a header costs no system call.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/files.h"

namespace platform {

// Wraps `inner`: writes collect in a window of up to `capacity` bytes that
// starts at the position of its first byte. Seeks inside the window (its end
// included) and position queries stay in memory; a seek elsewhere, a read, a
// full window, Sync and Close write the window out first. Once writing the
// window out fails, every later write fails and Close reports it.
std::unique_ptr<FileBackend> MakeWriteBuffer(std::unique_ptr<FileBackend> inner, std::size_t capacity,
                                             bool writeBehind = false);

}  // namespace platform
