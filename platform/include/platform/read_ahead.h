// Read-ahead for a file that is read mostly front to back in small pieces, like
// an archive whose entries are tested or extracted one after the other: one
// large read serves many headers and members, and a seek into what was read
// ahead costs no system call.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/files.h"

namespace platform {

// Wraps `inner`: reads come from a window of up to `capacity` bytes read ahead
// from the file; a read outside it refills the window at the position asked
// (reads of at least `capacity` bytes go straight to the file). Seeks only move
// the position. A write, a cut or a copy drops the window first, so the file is
// never written from stale bytes.
std::unique_ptr<FileBackend> MakeReadAhead(std::unique_ptr<FileBackend> inner, std::size_t capacity);

}  // namespace platform
