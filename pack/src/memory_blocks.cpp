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

bool Ready(const Blocks& b) { return b.window && b.chainLinks && b.hashHeads && b.outputBuffer && b.transfer; }

}  // namespace

bool AllocateBlocks(Blocks& b) {
    AllocateOne(b.window, kWindowSize + kWindowTail);
    AllocateOne(b.chainLinks, kWindowHalf * sizeof(std::uint16_t));
    AllocateOne(b.hashHeads, kHashCount * sizeof(std::uint16_t));
    AllocateOne(b.outputBuffer, kOutputBufferSize);
    AllocateOne(b.transfer, sizeof(IOBLOCK));
    return Ready(b);
}

void FreeBlocks(Blocks& b) {
    FreeOne(b.window);
    FreeOne(b.chainLinks);
    FreeOne(b.hashHeads);
    FreeOne(b.outputBuffer);
    FreeOne(b.transfer);
}

bool AllocateBlocks() { return AllocateBlocks(blocks); }

void FreeBlocks() { FreeBlocks(blocks); }

bool BlocksReady() { return Ready(blocks); }

const Blocks& TheBlocks() { return blocks; }

void SimulateAllocationFailure(bool fail) { failAllocation = fail; }

}  // namespace velpack
