// An entry's texts, and the two forms of its name.
#include "engine/zip_entry.h"

#include <algorithm>
#include <cstring>

#include "platform/zip_names.h"

namespace engine {

// The spans are offsets into the block, kept in the order that SetText and Own use as well. The
// block may serve several entries, as it is never written through here: changing a text gives this
// entry a block of its own.
void TZipEntry::ShareTexts(std::shared_ptr<const char[]> block, Span stored, Span extra, Span comment, Span display) {
    block_ = std::move(block);
    spans_ = {stored, extra, comment, display};
}

// One new text means a new block for all four. The lengths in Central are not touched, so the
// caller has to keep them in step.
void TZipEntry::SetText(Part part, std::string_view text) {
    std::array<std::string_view, kParts> texts{StoredName(), Extra(), Comment(), DisplayName()};
    texts[part] = text;
    Own(texts);
}

void TZipEntry::SetTexts(std::string_view stored, std::string_view extra, std::string_view comment,
                         std::string_view display) {
    Own({stored, extra, comment, display});
}

void TZipEntry::Own(const std::array<std::string_view, kParts>& texts) {
    std::size_t total = 0;
    for (std::string_view text : texts) total += text.size();
    // The texts may lie in the block being replaced: copied before it goes.
    auto block = std::make_shared_for_overwrite<char[]>(std::max<std::size_t>(total, 1));
    // The texts lie end to end: lengths of 5, 0, 2 and 5 give the offsets 0, 5, 5 and 7. An empty
    // text is not copied, since its view may hold a null pointer, which memcpy must not get.
    std::uint32_t at = 0;
    for (std::size_t p = 0; p < kParts; ++p) {
        if (!texts[p].empty()) std::memcpy(block.get() + at, texts[p].data(), texts[p].size());
        spans_[p] = {at, static_cast<std::uint32_t>(texts[p].size())};
        at += static_cast<std::uint32_t>(texts[p].size());
    }
    block_ = std::move(block);
}

// Slashes are not looked at: "a/b" passes, although its display form is "a\b".
bool DisplayNameIsStored(std::string_view stored, std::uint16_t flags, std::string_view extra) {
    for (char c : stored)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    // An ASCII name reads the same by every rule, unless a Unicode Path field stands for it.
    return (flags & platform::ZIP_FLAG_UTF8) || !FindExtraBlock(extra, platform::ZIP_EXTRA_UNICODE_PATH);
}

std::string DisplayNameFromStored(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem,
                                  std::string_view extra) {
    std::string name = platform::DecodeEntryName(stored, flags, hostSystem, extra);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string HostNameOf(const TZipEntry& entry) {
    const CentralHeader& c = entry.Central;
    if (!platform::IsRawHostName(entry.StoredName(), c.flags, c.hostSystem, entry.Extra()))
        return std::string(entry.DisplayName());
    std::string name(entry.StoredName());
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void SetEntryName(TZipEntry& entry, const std::string& displayName) {
    std::string slashed = displayName;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    platform::StoredName stored = platform::EncodeEntryName(slashed);
    // Names come from host paths, which are far shorter (PATH_MAX); this only
    // keeps the length field true.
    if (stored.bytes.size() > kMaxNameBytes) stored.bytes.resize(kMaxNameBytes);
    entry.Central.nameLength = static_cast<std::uint16_t>(stored.bytes.size());
    if (stored.utf8) entry.Central.flags |= platform::ZIP_FLAG_UTF8;
    else entry.Central.flags &= static_cast<std::uint16_t>(~platform::ZIP_FLAG_UTF8);
    // The display name is decoded from the stored bytes, so a cut name shows as it is stored. The
    // flags must be set before this, as the decoding depends on them.
    const std::string display = DisplayNameFromStored(stored.bytes, entry.Central.flags, entry.Central.hostSystem, "");
    entry.SetTexts(stored.bytes, entry.Extra(), entry.Comment(), display);
}

// The part after the last backslash: "dir\a.txt" gives "a.txt", a name without one is returned
// whole, and "dir\" gives an empty title.
std::string TitleOf(std::string_view displayName) {
    auto slash = displayName.find_last_of('\\');
    return std::string(slash == std::string_view::npos ? displayName : displayName.substr(slash + 1));
}

}  // namespace engine
