// Recovering the entries of an archive from its local headers alone, for the
// rebuild of an archive whose central directory is damaged or missing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/zip_entry.h"
#include "platform/files.h"

namespace engine {

// Why the walk from record to record ended.
enum class ScanStop {
    EndOfData,   // the central directory, the end record or the end of the file
    Damaged,     // something that is no record, or a record cut short or running past the file
    Unresolved,  // an entry with a data descriptor whose end could not be found
    TooMany,     // more entries than a central directory can count
};

struct LocalScanResult {
    std::vector<std::unique_ptr<TZipEntry>> Entries;  // every sound record before the stop, in file order
    ScanStop Stop = ScanStop::EndOfData;
    std::uint64_t StoppedAt = 0;  // file position of the record (or bytes) the walk ended at
    bool Lost() const { return Stop != ScanStop::EndOfData; }
};

// Confirms a data descriptor candidate: true when the `compressedSize` bytes of
// data at `dataStart` match the CRC and uncompressed size the descriptor records
// (as far as the entry can be checked).
using DescriptorCheck = std::function<bool(const LocalHeader& local, std::uint64_t dataStart, std::uint32_t crc,
                                           std::uint64_t compressedSize, std::uint64_t uncompressedSize)>;
// Called after each recovered entry with the number found so far.
using ScanProgress = std::function<void(std::size_t found)>;

// Walks the local records of `file` from `firstHeader` on. Entries get the
// values of a recreated central header: version made by 0x13 on the local
// header's host, version needed 0x14, the local header's fields, no comment or
// attributes, the header's position as offset. An entry written with a data
// descriptor takes its CRC and sizes from the descriptor. Never reads past the
// file and always moves forward.
LocalScanResult ScanLocalHeaders(HFILE file, std::uint64_t firstHeader, const DescriptorCheck& check,
                                 const ScanProgress& progress = {});

}  // namespace engine
