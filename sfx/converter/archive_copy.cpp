#include "archive_copy.h"

#include <algorithm>

#include "output_file.h"

namespace sfx {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

bool Moved(std::uint64_t stored, const Layout& layout, std::uint64_t newStart, std::uint32_t& value) {
    // Where the record really is, counted from the archive's first byte, then
    // from the output's first byte.
    const std::uint64_t actual = stored + static_cast<std::uint64_t>(layout.shift);
    const std::uint64_t moved = actual - layout.archiveStart + newStart;
    if (moved > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(moved);
    return true;
}

}  // namespace

bool PlanArchiveCopy(const Layout& layout, std::uint64_t fileSize, std::uint64_t newStart, ArchiveCopy& copy,
                     std::string& error) {
    copy = ArchiveCopy{};
    copy.from = layout.archiveStart;
    copy.to = fileSize;
    for (const Entry& e : layout.entries) {
        std::uint32_t value = 0;
        if (!Moved(e.localOffset, layout, newStart, value)) {
            error = "the archive would grow beyond 4 GiB, which needs Zip64";
            return false;
        }
        copy.patches.push_back({e.headerAt + kCentralHeaderOffsetField, value});
    }
    std::uint32_t directory = 0;
    if (!Moved(layout.directoryOffset, layout, newStart, directory)) {
        error = "the archive would grow beyond 4 GiB, which needs Zip64";
        return false;
    }
    copy.patches.push_back({layout.endRecordAt + kEndRecordOffsetField, directory});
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
            for (int i = 0; i < 4; ++i) {
                const std::uint64_t byteAt = p->at + static_cast<std::uint64_t>(i);
                if (byteAt >= at && byteAt < at + n)
                    buffer[static_cast<std::size_t>(byteAt - at)] = static_cast<std::uint8_t>(p->value >> (8 * i));
            }
        }
        while (patch != copy.patches.end() && patch->at + 4 <= at + n) ++patch;
        if (!output.Write(buffer.data(), n, error)) return false;
        at += n;
    }
    return true;
}

}  // namespace sfx
