// The texts of many entries packed into a few shared blocks: a catalogue read
// from a central directory costs an allocation per block, not several per entry.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/zip_entry.h"

namespace engine {

class TextArena {
public:
    // Copies the four texts into the current block (a new one when they do
    // not fit) and points the entry at them.
    void Place(TZipEntry& entry, std::string_view stored, std::string_view extra, std::string_view comment,
               std::string_view display);
    // The same with the display name made of the stored name, "\\" in place
    // of "/" (DisplayNameIsStored).
    void PlaceStoredName(TZipEntry& entry, std::string_view stored, std::string_view extra, std::string_view comment);

private:
    // Room for `need` more bytes, in a new block when the current one is full.
    void Reserve(std::size_t need);
    TZipEntry::Span Put(std::string_view text);

    std::shared_ptr<char[]> block_;
    std::size_t used_ = 0;
    std::size_t size_ = 0;
    std::size_t nextSize_ = 16 * 1024;  // blocks grow to 1 MiB, so a small catalogue stays small
};

}  // namespace engine
