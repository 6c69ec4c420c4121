#include "library_blocks.h"

#include <new>

#include "member_io.h"

namespace velunpack {

LibraryBlocks& Blocks() {
    static LibraryBlocks blocks;
    return blocks;
}

void AllocateBlocks() {
    LibraryBlocks& b = Blocks();
    if (!b.input) b.input = new (std::nothrow) std::uint8_t[kBlockSize]();
    if (!b.output) b.output = new (std::nothrow) std::uint8_t[kBlockSize]();
    if (!b.inflate) b.inflate = new (std::nothrow) std::uint8_t[kInflateBufferSize];
    if (!b.transfer) b.transfer = new (std::nothrow) IOBLOCK();
}

void FreeBlocks() {
    LibraryBlocks& b = Blocks();
    delete[] b.input;
    delete[] b.output;
    delete[] b.inflate;
    delete b.transfer;
    b = LibraryBlocks{};
}

namespace {
// Loading the library allocates its blocks; a failure shows at the first EXTRACT.
const bool kBlocksAllocatedAtLoad = (AllocateBlocks(), true);
}  // namespace

}  // namespace velunpack
