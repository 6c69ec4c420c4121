// The blocks the library allocates once when it is loaded and frees at unload:
// the input block, the output block, inflate's buffer and the transfer record of
// the read and write requests. A block that could not be allocated is null, which EXTRACT
// reports as "Not enough memory !".
#pragma once

#include <cstdint>

#include "platform/winmsg.h"

namespace velunpack {

struct LibraryBlocks {
    std::uint8_t* input = nullptr;
    std::uint8_t* output = nullptr;
    std::uint8_t* inflate = nullptr;
    IOBLOCK* transfer = nullptr;

    bool Complete() const { return input && output && inflate && transfer; }
};

// The blocks of the member being expanded on this thread (call_state.h).
LibraryBlocks& Blocks();
// The library's own blocks, which EXTRACT works in.
LibraryBlocks& LoadedBlocks();
// Allocates each missing block of `blocks` (the library's own at load; again after FreeBlocks).
void AllocateBlocks(LibraryBlocks& blocks);
void AllocateBlocks();
// Frees each block that exists (the unload procedure).
void FreeBlocks(LibraryBlocks& blocks);
void FreeBlocks();

}  // namespace velunpack
