// The ordered entries of the open archive, indexed from 0 in central directory order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/zip_entry.h"

namespace engine {

class Catalogue {
public:
    Catalogue() = default;
    Catalogue(Catalogue&& other) noexcept { *this = std::move(other); }
    Catalogue& operator=(Catalogue&& other) noexcept {
        entries_ = std::move(other.entries_);
        other.entries_.clear();
        Changed();
        other.Changed();
        return *this;
    }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    bool Valid(std::size_t index) const { return index < entries_.size(); }

    // Entries are named before they join a catalogue: a name is not changed in
    // place, or the look-ups below would miss it. An append may move the
    // entries, so references do not outlive one.
    TZipEntry& operator[](std::size_t index) { return entries_[index]; }
    const TZipEntry& operator[](std::size_t index) const { return entries_[index]; }

    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Append(TZipEntry entry) {
        entries_.push_back(std::move(entry));
        Changed();
    }
    void Append(std::unique_ptr<TZipEntry> entry) { Append(std::move(*entry)); }
    // Puts entry order[k] in place k, for every k (`order` holds every index once).
    void Reorder(const std::vector<std::size_t>& order);
    // Frees the entry and moves every later one down by one.
    void Remove(std::size_t index) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        Changed();
    }
    // Frees the entries of `indices` (any order, repeats allowed) and closes
    // the gaps in one pass, however many there are.
    void RemoveAll(const std::vector<std::size_t>& indices);
    void Clear() {
        entries_.clear();
        entries_.shrink_to_fit();
        Changed();
    }

    // The first entry whose name is `key` (a display name without the "\" a
    // directory entry ends in, NameKey's form); nothing when none is. The
    // index behind it is made at the first look-up after a change.
    std::optional<std::size_t> FirstNamed(std::string_view key) const;
    // The entries whose display names begin with `prefix`, ASCII case aside,
    // in catalogue order (every entry for an empty prefix). The order behind
    // it is made at the first query after a change.
    std::vector<std::size_t> StartingWith(std::string_view prefix) const;

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    // Drops what the look-ups made (tested first: clearing an empty table still
    // sweeps its buckets, and appends come by the thousand).
    void Changed() {
        if (!firstByName_.empty()) firstByName_ = {};
        if (!byLowerName_.empty()) byLowerName_ = {};
    }

    std::vector<TZipEntry> entries_;
    // Views of the entries' names, whose texts stay where they are while the
    // entries belong to the catalogue (moving an entry does not move them).
    mutable std::unordered_map<std::string_view, std::size_t> firstByName_;
    mutable std::vector<std::size_t> byLowerName_;  // indices, names ordered ASCII case aside
};

}  // namespace engine
