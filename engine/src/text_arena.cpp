#include "text_arena.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr std::size_t kLargestBlock = 1024 * 1024;

}  // namespace

void TextArena::Reserve(std::size_t need) {
    if (block_ && size_ - used_ >= need) return;
    size_ = std::max(nextSize_, need);
    nextSize_ = std::min(nextSize_ * 2, kLargestBlock);
    block_ = std::make_shared_for_overwrite<char[]>(size_);
    used_ = 0;
}

TZipEntry::Span TextArena::Put(std::string_view text) {
    const TZipEntry::Span span{static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(text.size())};
    if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return span;
}

void TextArena::Place(TZipEntry& entry, std::string_view stored, std::string_view extra, std::string_view comment,
                      std::string_view display) {
    Reserve(stored.size() + extra.size() + comment.size() + display.size());
    const auto s = Put(stored), x = Put(extra), c = Put(comment), d = Put(display);
    entry.ShareTexts(block_, s, x, c, d);
}

void TextArena::PlaceStoredName(TZipEntry& entry, std::string_view stored, std::string_view extra,
                                std::string_view comment) {
    Reserve(2 * stored.size() + extra.size() + comment.size());
    const auto s = Put(stored), x = Put(extra), c = Put(comment);
    const TZipEntry::Span d{static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(stored.size())};
    std::replace_copy(stored.begin(), stored.end(), block_.get() + used_, '/', '\\');
    used_ += stored.size();
    entry.ShareTexts(block_, s, x, c, d);
}

}  // namespace engine
