/*
 * Turns the raw bytes of a central directory into catalogue entries in two passes. RecordStarts
 * walks the records one after another, since a record's place is known only from the lengths in
 * those before it, and checks that each lies wholly within the bytes. AppendRecords relies on
 * those offsets without checking them again, parses equal runs of them on separate threads and
 * appends the results in record order.
 */
#include "directory_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "engine/byte_order.h"
#include "engine/zip64_records.h"

namespace engine {
namespace {

// A thread's share is worth its start only from this many records on.
constexpr std::size_t kRecordsPerThread = 16384;

std::string_view TextAt(const std::uint8_t* bytes, std::size_t count) {
    return {reinterpret_cast<const char*>(bytes), count};
}

CentralHeader FixedPartAt(const std::uint8_t* data) {
    CentralHeaderBytes raw;
    std::memcpy(raw.data(), data, raw.size());
    return ParseCentralHeader(raw);
}

}  // namespace

TZipEntry EntryFromRecord(const CentralHeader& central, const std::uint8_t* variable, TextArena& texts) {
    TZipEntry entry;
    entry.Central = central;
    CentralHeader& c = entry.Central;
    const std::string_view stored = TextAt(variable, c.nameLength);
    std::string_view extra = TextAt(variable + c.nameLength, c.extraLength);
    // Nothing here checks bounds: the caller must hold all three lengths' worth of bytes at
    // `variable`.
    const std::string_view comment = TextAt(variable + c.nameLength + c.extraLength, c.commentLength);
    // Only an entry with a Zip64 field has one to apply.
    std::string withoutZip64;
    // `extra` may now view `withoutZip64`, so that string has to outlive the placing of the texts
    // below.
    if (ApplyCentralZip64(c, extra, withoutZip64)) extra = withoutZip64;
    if (DisplayNameIsStored(stored, c.flags, extra))
        texts.PlaceStoredName(entry, stored, extra, comment);
    else
        texts.Place(entry, stored, extra, comment, DisplayNameFromStored(stored, c.flags, c.hostSystem, extra));
    return entry;
}

std::vector<std::size_t> RecordStarts(const std::uint8_t* data, std::size_t size, std::uint64_t count) {
    std::vector<std::size_t> starts;
    // Capped by what the bytes could hold, so an overstated count can't reserve more.
    starts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, size / kCentralHeaderSize)));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // `at` never passes `size`, because a record is accepted only if it fits; the subtraction
        // can't wrap.
        if (size - at < kCentralHeaderSize || GetLe32(data + at) != kCentralHeaderSignature) break;
        const std::size_t length = kCentralHeaderSize + std::size_t{GetLe16(data + at + 28)} +
                                   GetLe16(data + at + 30) + GetLe16(data + at + 32);
        if (size - at < length) break;
        starts.push_back(at);
        at += length;
    }
    return starts;
}

void AppendRecords(const std::uint8_t* data, const std::vector<std::size_t>& starts, unsigned threads,
                   Catalogue& catalogue) {
    // 50000 records with 8 threads give 3 shares: 0 to 16666, to 33333, to 50000. Zero threads
    // count as one, which keeps the clamp's bounds in order.
    const std::size_t shares =
        std::clamp<std::size_t>(starts.size() / kRecordsPerThread, 1, std::max(threads, 1u));
    // Sized before any thread starts; each share fills its own element, so no lock is needed.
    std::vector<std::vector<TZipEntry>> parts(shares);
    auto parse = [&](std::size_t share) {
        const std::size_t from = starts.size() * share / shares, to = starts.size() * (share + 1) / shares;
        TextArena texts;
        std::vector<TZipEntry>& part = parts[share];
        part.reserve(to - from);
        for (std::size_t k = from; k < to; ++k) {
            const std::uint8_t* record = data + starts[k];
            part.push_back(EntryFromRecord(FixedPartAt(record), record + kCentralHeaderSize, texts));
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t share = 1; share < shares; ++share) helpers.emplace_back(parse, share);
    // The calling thread takes the first share itself.
    parse(0);
    for (auto& helper : helpers) helper.join();
    catalogue.Reserve(catalogue.Count() + starts.size());
    for (auto& part : parts)
        for (auto& entry : part) catalogue.Append(std::move(entry));
}

}  // namespace engine
