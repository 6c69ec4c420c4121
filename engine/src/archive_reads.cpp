/*
 * Finds where an entry's data begins and reopens an archive by name for a second, independent
 * descriptor.
 */
#include "archive_reads.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/byte_order.h"
#include "engine/zip_records.h"

namespace engine {

std::optional<std::uint64_t> DataStart(ArchiveReads& reads, std::uint64_t offset) {
    std::uint8_t local[kLocalHeaderSize];
    if (reads.Read(offset, local, kLocalHeaderSize) != static_cast<long>(kLocalHeaderSize) ||
        GetLe32(local) != kLocalHeaderSignature)
        return std::nullopt;
    // The name and extra lengths come from the local header itself, at offsets 26 and 28.
    const std::uint64_t dataAt = offset + kLocalHeaderSize + GetLe16(local + 26) + GetLe16(local + 28);
    if (dataAt > reads.Length()) return std::nullopt;
    return dataAt;
}

// Identity is checked on the opened descriptor, not the name, so a file swapped in under that name
// is refused. The caller must close the descriptor returned.
int OpenArchiveAgain(const std::string& name, const std::optional<platform::HostFileId>& same, std::uint64_t& length) {
    if (!same) return -1;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        platform::HostFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} == *same) {
        length = static_cast<std::uint64_t>(st.st_size);
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace engine
