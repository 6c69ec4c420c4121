/*
 * Bounds the memory a member's decoder may ask for and meters what it takes. MemoryMeter keeps
 * each block's size in front of it, so Free can lower the count from the pointer alone.
 */
#include "memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "member_io.h"

namespace velunpack {
namespace {

// Room in front of each block for its size, keeping the block's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

std::uint64_t MemoryTheMachineGives() {
    std::uint64_t gives = UINT64_MAX;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) gives = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            gives = std::min<std::uint64_t>(gives, limit.rlim_cur);
    }
    return gives;
}

std::uint64_t WindowAllowance(std::uint64_t usualLimit) {
    const std::uint64_t gives = MemoryTheMachineGives();
    const std::uint64_t declared = DeclaredUnpackedSize();
    // With 8 GiB to give and a usual limit of 512 MiB, a declared 1 GiB returns UINT64_MAX, a
    // declared 10 GiB returns 8 GiB.
    if (declared != kSizeBeyondInterface && declared <= gives) return UINT64_MAX;
    return std::max(usualLimit, gives);
}

void* MemoryMeter::Allocate(std::size_t size) {
    // Without the check, size + kHeader could wrap round to a tiny allocation.
    void* block = size <= SIZE_MAX - kHeader ? std::malloc(size + kHeader) : nullptr;
    if (!block) {
        // With 3 MB held, a failed request for 1 MB records 4 MB; a later, smaller miss does not
        // lower it.
        missed_ = std::max<std::uint64_t>(missed_, held_ + size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    held_ += size;
    return static_cast<unsigned char*>(block) + kHeader;
}

void MemoryMeter::Free(void* block) {
    if (!block) return;
    void* start = static_cast<unsigned char*>(block) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    held_ -= std::min<std::uint64_t>(held_, size);
    std::free(start);
}

}  // namespace velunpack
