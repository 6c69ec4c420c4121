#include "archive_copy.h"

#include <algorithm>

#include "output_file.h"

namespace sfx {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::uint64_t kLargest32 = 0xFFFFFFFFu;

// Adds the patch of one stored offset. A 32-bit field that has a wider one
// beside it (the end record's, beside the Zip64 end record's) takes the escape
// value when the offset outgrows it.
bool Move(const OffsetField& field, const Layout& layout, std::uint64_t newStart, bool escapable,
          std::vector<OffsetPatch>& patches) {
    if (field.width == 0) return true;
    // Where the record really is, counted from the archive's first byte, then
    // from the output's first byte.
    const std::uint64_t actual = field.stored + static_cast<std::uint64_t>(layout.shift);
    std::uint64_t moved = actual - layout.archiveStart + newStart;
    if (field.width == 4 && moved > kLargest32) {
        if (!escapable) return false;
        moved = kLargest32;
    }
    patches.push_back({field.at, field.width, moved});
    return true;
}

}  // namespace

bool PlanArchiveCopy(const Layout& layout, std::uint64_t fileSize, std::uint64_t newStart, ArchiveCopy& copy,
                     std::string& error) {
    copy = ArchiveCopy{};
    copy.from = layout.archiveStart;
    copy.to = fileSize;
    bool fits = true;
    for (const Entry& e : layout.entries) fits = fits && Move(e.localOffset, layout, newStart, false, copy.patches);
    fits = fits && Move(layout.directoryOffset, layout, newStart, layout.zip64, copy.patches) &&
           Move(layout.zip64DirectoryOffset, layout, newStart, false, copy.patches) &&
           Move(layout.zip64RecordOffset, layout, newStart, false, copy.patches);
    if (!fits) {
        error = "the archive would grow beyond 4 GiB, which needs Zip64";
        return false;
    }
    std::sort(copy.patches.begin(), copy.patches.end(),
              [](const OffsetPatch& a, const OffsetPatch& b) { return a.at < b.at; });
    return true;
}

bool WriteArchiveCopy(ByteSource& input, const ArchiveCopy& copy, OutputFile& output, std::string& error) {
    std::vector<std::uint8_t> buffer(kCopyChunk);
    auto patch = copy.patches.begin();
    for (std::uint64_t at = copy.from; at < copy.to;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), copy.to - at));
        if (!input.ReadAt(at, buffer.data(), n)) {
            error = "the input cannot be read";
            return false;
        }
        // A field may straddle two chunks: its bytes are written where each lands.
        for (auto p = patch; p != copy.patches.end() && p->at < at + n; ++p) {
            for (int i = 0; i < p->width; ++i) {
                const std::uint64_t byteAt = p->at + static_cast<std::uint64_t>(i);
                if (byteAt >= at && byteAt < at + n)
                    buffer[static_cast<std::size_t>(byteAt - at)] = static_cast<std::uint8_t>(p->value >> (8 * i));
            }
        }
        while (patch != copy.patches.end() && patch->at + patch->width <= at + n) ++patch;
        if (!output.Write(buffer.data(), n, error)) return false;
        at += n;
    }
    return true;
}

}  // namespace sfx
