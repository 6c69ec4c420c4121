/*
 * Allocates and frees sets of blocks: a static initialiser fills the library's own set at load,
 * while Blocks() finds the current member's set.
 */
#include "library_blocks.h"

#include <new>

#include "call_state.h"
#include "member_io.h"

namespace velunpack {

LibraryBlocks& Blocks() { return *CurrentMember()->blocks; }


void AllocateBlocks(LibraryBlocks& b) {
    // Only null pointers are filled, so a repeated call keeps existing blocks and retries just the
    // missing ones.
    if (!b.input) b.input = new (std::nothrow) std::uint8_t[kBlockSize]();
    if (!b.output) b.output = new (std::nothrow) std::uint8_t[kBlockSize]();
    if (!b.inflate) b.inflate = new (std::nothrow) std::uint8_t[kInflateBufferSize];
    if (!b.transfer) b.transfer = new (std::nothrow) IOBLOCK();
}

void AllocateBlocks() { AllocateBlocks(LoadedBlocks()); }

void FreeBlocks() { FreeBlocks(LoadedBlocks()); }

void FreeBlocks(LibraryBlocks& b) {
    delete[] b.input;
    delete[] b.output;
    delete[] b.inflate;
    delete b.transfer;
    // With the pointers null again, a second call frees nothing and AllocateBlocks can refill the
    // set.
    b = LibraryBlocks{};
}

namespace {
// Loading the library allocates its blocks; a failure shows at the first EXTRACT.
const bool kBlocksAllocatedAtLoad = (AllocateBlocks(), true);
}  // namespace

}  // namespace velunpack
