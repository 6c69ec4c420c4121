// Moving an archive's bytes to a new place in front of (or without) a program:
// what to copy and which stored offsets change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfx/zip_layout.h"

namespace sfx {

class OutputFile;

struct OffsetPatch {
    std::uint64_t at;     // position of the field in the input
    std::uint8_t width;   // 4 or 8 bytes
    std::uint64_t value;  // what it holds in the output
};

// The input bytes [from, to) with the patches applied.
struct ArchiveCopy {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::vector<OffsetPatch> patches;  // in increasing position
};

// Plans the copy of the archive data of `layout` (a file of `fileSize` bytes) so
// that its first byte lands at `newStart` of the output, every local header
// offset, the central directory's and the Zip64 end record's offsets counting
// from the output's first byte. False (with the reason) when an offset would no
// longer fit in its field of 32 bits.
bool PlanArchiveCopy(const Layout& layout, std::uint64_t fileSize, std::uint64_t newStart, ArchiveCopy& copy,
                     std::string& error);

// Streams the planned bytes from `input` to `output`.
bool WriteArchiveCopy(ByteSource& input, const ArchiveCopy& copy, OutputFile& output, std::string& error);

}  // namespace sfx
