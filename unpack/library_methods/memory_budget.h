// How much memory the decoders of other libraries may take for one member, and
// an allocator for them that remembers what it could not give.
//
// A window larger than the usual limit is valid data (other tools write
// dictionaries of 1.5 GiB), but only the part of it that the member's output
// can fill is ever touched: a member whose declared size is within what the
// machine can give may ask for any window, a larger one (or one of unknown
// size) for a window up to that amount.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

// The machine's physical memory, within the process's limits of address space
// and data.
std::uint64_t MemoryTheMachineGives();

// The largest window (or decoder memory) the member being expanded may ask
// for: never less than `usualLimit`; UINT64_MAX when its declared size bounds
// what can be filled.
std::uint64_t WindowAllowance(std::uint64_t usualLimit);

// malloc and free with a count of what is held; a request that fails records
// that count plus its own size as the memory the member needs (NeedMemory).
class MemoryMeter {
public:
    void* Allocate(std::size_t size);
    void Free(void* block);
    // Held plus the request that failed, 0 while nothing failed.
    std::uint64_t Missed() const { return missed_; }

private:
    std::uint64_t held_ = 0;
    std::uint64_t missed_ = 0;
};

}  // namespace velunpack
