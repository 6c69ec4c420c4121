// The catalogue's look-ups by name, and removal of many entries at once.
#include "engine/catalogue.h"

#include <algorithm>

#include "marked_erase.h"

namespace engine {
namespace {

unsigned char LowerByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The order of names ASCII case aside, byte by byte otherwise.
bool LowerBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerByte(x) < LowerByte(y); });
}

bool LowerStartsWith(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(),
                      [](char x, char y) { return LowerByte(x) == LowerByte(y); });
}

std::string_view KeyOf(std::string_view displayName) {
    std::string_view key = displayName;
    if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

}  // namespace

void Catalogue::RemoveAll(const std::vector<std::size_t>& indices) {
    if (indices.empty()) return;
    std::vector<bool> gone(entries_.size(), false);
    for (std::size_t index : indices)
        if (index < gone.size()) gone[index] = true;
    MarkedErase(entries_, gone).Apply();
    Changed();
}

void Catalogue::Reorder(const std::vector<std::size_t>& order) {
    std::vector<TZipEntry> reordered;
    reordered.reserve(entries_.size());
    for (std::size_t from : order) reordered.push_back(std::move(entries_[from]));
    entries_ = std::move(reordered);
    Changed();
}

std::optional<std::size_t> Catalogue::FirstNamed(std::string_view key) const {
    if (firstByName_.empty() && !entries_.empty()) {
        firstByName_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) firstByName_.try_emplace(KeyOf(entries_[i].DisplayName()), i);
    }
    const auto found = firstByName_.find(key);
    if (found == firstByName_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::size_t> Catalogue::StartingWith(std::string_view prefix) const {
    if (byLowerName_.empty() && !entries_.empty()) {
        byLowerName_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) byLowerName_.push_back(i);
        std::stable_sort(byLowerName_.begin(), byLowerName_.end(), [&](std::size_t a, std::size_t b) {
            return LowerBefore(entries_[a].DisplayName(), entries_[b].DisplayName());
        });
    }
    // Every name with the prefix sorts at or after it, and they follow one another.
    auto at = std::lower_bound(byLowerName_.begin(), byLowerName_.end(), prefix,
                               [&](std::size_t i, std::string_view p) { return LowerBefore(entries_[i].DisplayName(), p); });
    std::vector<std::size_t> found;
    for (; at != byLowerName_.end() && LowerStartsWith(entries_[*at].DisplayName(), prefix); ++at) found.push_back(*at);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace engine
