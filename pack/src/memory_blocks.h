// The five blocks the library allocates when it is loaded and frees in its exit
// procedure; every COMPRESS call works in them and allocates nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/winmsg.h"

namespace velpack {

inline constexpr std::size_t kWindowSize = 65536;   // two halves of 32,768
inline constexpr std::size_t kWindowHalf = 32768;
// The match comparison and the hash may look up to 258 bytes past the last valid
// position; in the 16-bit layout those offsets wrap to the window's start. The
// window carries a copy of its first bytes behind its end so such reads stay
// inside the block and see what the wrapped read would see.
inline constexpr std::size_t kWindowTail = 512;
inline constexpr std::size_t kHashCount = 32768;
inline constexpr std::size_t kOutputBufferSize = 1024;

struct Blocks {
    std::uint8_t* window = nullptr;        // kWindowSize + kWindowTail bytes
    std::uint16_t* chainLinks = nullptr;   // kWindowHalf links
    std::uint16_t* hashHeads = nullptr;    // kHashCount heads
    std::uint8_t* outputBuffer = nullptr;  // kOutputBufferSize bytes
    IOBLOCK* transfer = nullptr;
};

// Allocates whichever blocks are missing (zero-filled). Returns true when all exist.
bool AllocateBlocks();
// Frees every block that exists.
void FreeBlocks();
// The same for the blocks of a caller's state (COMPRESSWITH).
bool AllocateBlocks(Blocks& blocks);
void FreeBlocks(Blocks& blocks);
// All five blocks exist.
bool BlocksReady();
const Blocks& TheBlocks();

// Test hook: while set, AllocateBlocks allocates nothing, as on a machine out of
// memory. Internal to the library; not exported.
void SimulateAllocationFailure(bool fail);

}  // namespace velpack
