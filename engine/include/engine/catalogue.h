// The ordered entries of the open archive, indexed from 0 in central directory order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/zip_entry.h"

namespace engine {

class Catalogue {
public:
    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    bool Valid(std::size_t index) const { return index < entries_.size(); }

    TZipEntry& operator[](std::size_t index) { return *entries_[index]; }
    const TZipEntry& operator[](std::size_t index) const { return *entries_[index]; }

    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Append(std::unique_ptr<TZipEntry> entry) { entries_.push_back(std::move(entry)); }
    // Hands the record over without copying it (new catalogues take their kept entries this way).
    std::unique_ptr<TZipEntry> Take(std::size_t index) { return std::move(entries_[index]); }
    // Frees the entry and moves every later one down by one.
    void Remove(std::size_t index) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index)); }
    void Clear() {
        entries_.clear();
        entries_.shrink_to_fit();
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::unique_ptr<TZipEntry>> entries_;
};

}  // namespace engine
