// The records of a central directory read into memory, made into catalogue
// entries: one at a time as they are read, or, for a large directory read in
// one piece, on several threads at once (the entries come out the same, in
// the same order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/catalogue.h"
#include "text_arena.h"

namespace engine {

// The entry of the record whose fixed part was parsed into `central` and
// whose name, extra field and comment follow at `variable`; its texts go to
// `texts`.
TZipEntry EntryFromRecord(const CentralHeader& central, const std::uint8_t* variable, TextArena& texts);

// Where each of the first `count` records of the `size` bytes at `data`
// starts: fewer when the bytes end inside one or a signature is wrong.
std::vector<std::size_t> RecordStarts(const std::uint8_t* data, std::size_t size, std::uint64_t count);

// Appends the entries of the records at `starts` to `catalogue`, made on up to `threads` threads.
void AppendRecords(const std::uint8_t* data, const std::vector<std::size_t>& starts, unsigned threads,
                   Catalogue& catalogue);

}  // namespace engine
