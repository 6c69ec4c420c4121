#include "text_arena.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr std::size_t kLargestBlock = 1024 * 1024;

}  // namespace

void TextArena::Place(TZipEntry& entry, std::string_view stored, std::string_view extra, std::string_view comment,
                      std::string_view display) {
    const std::size_t need = stored.size() + extra.size() + comment.size() + display.size();
    if (!block_ || size_ - used_ < need) {
        size_ = std::max(nextSize_, need);
        nextSize_ = std::min(nextSize_ * 2, kLargestBlock);
        block_ = std::make_shared_for_overwrite<char[]>(size_);
        used_ = 0;
    }
    auto put = [&](std::string_view text) {
        const TZipEntry::Span span{static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(text.size())};
        if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
        used_ += text.size();
        return span;
    };
    const auto s = put(stored), x = put(extra), c = put(comment), d = put(display);
    entry.ShareTexts(block_, s, x, c, d);
}

}  // namespace engine
