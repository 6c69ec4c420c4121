#include "memory_blocks.h"

#include <cstdlib>

namespace velpack {
namespace {

Blocks blocks;
bool failAllocation = false;

template <typename T>
void AllocateOne(T*& block, std::size_t bytes) {
    if (!block && !failAllocation) block = static_cast<T*>(std::calloc(1, bytes));
}

template <typename T>
void FreeOne(T*& block) {
    std::free(block);
    block = nullptr;
}

}  // namespace

bool AllocateBlocks() {
    AllocateOne(blocks.window, kWindowSize + kWindowTail);
    AllocateOne(blocks.chainLinks, kWindowHalf * sizeof(std::uint16_t));
    AllocateOne(blocks.hashHeads, kHashCount * sizeof(std::uint16_t));
    AllocateOne(blocks.outputBuffer, kOutputBufferSize);
    AllocateOne(blocks.transfer, sizeof(IOBLOCK));
    return BlocksReady();
}

void FreeBlocks() {
    FreeOne(blocks.window);
    FreeOne(blocks.chainLinks);
    FreeOne(blocks.hashHeads);
    FreeOne(blocks.outputBuffer);
    FreeOne(blocks.transfer);
}

bool BlocksReady() {
    return blocks.window && blocks.chainLinks && blocks.hashHeads && blocks.outputBuffer && blocks.transfer;
}

const Blocks& TheBlocks() { return blocks; }

void SimulateAllocationFailure(bool fail) { failAllocation = fail; }

}  // namespace velpack
