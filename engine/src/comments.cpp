// Archive and entry comments.
#include "engine/zip_file.h"
#include "platform/codepage.h"
#include "platform/zip_names.h"

#include <optional>

namespace engine {
namespace {

// A comment field holds at most 65,535 bytes. UTF-8 text is cut before the
// sequence that would cross the limit, so the comment stays valid UTF-8;
// text in a single-byte set may be cut anywhere.
std::string Capped(const std::string& text) {
    constexpr std::size_t kLimit = 0xFFFF;
    if (text.size() <= kLimit) return text;
    std::size_t cut = kLimit;
    if (platform::IsValidUtf8(text))
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace

std::optional<std::string_view> TZipFile::EntryComment(std::size_t i) const {
    if (!Catalogue.Valid(i) || Catalogue[i].Central.commentLength == 0) return std::nullopt;
    return Catalogue[i].Comment();
}

void TZipFile::SetEntryComment(std::size_t i, const std::string& text) {
    if (!Catalogue.Valid(i)) return;
    TZipEntry& e = Catalogue[i];
    e.SetComment(Capped(text));
    e.Central.commentLength = static_cast<std::uint16_t>(e.Comment().size());
    CentralDirty = true;
}

void TZipFile::SetArchiveComment(const std::string& text) {
    ArchiveCommentText = Capped(text);
    HasArchiveComment = !ArchiveCommentText.empty();
    EndRecord.commentLength = static_cast<std::uint16_t>(ArchiveCommentText.size());
    CentralDirty = true;
}

void TZipFile::SetEntryCommentText(std::size_t i, const std::string& utf8) {
    if (!Catalogue.Valid(i)) return;
    const CentralHeader& c = Catalogue[i].Central;
    const bool readAsUtf8 = (c.flags & platform::ZIP_FLAG_UTF8) || c.hostSystem == platform::ZIP_HOST_UNIX;
    std::optional<std::string> oem = readAsUtf8 ? std::nullopt : platform::Utf8ToCp437(utf8);
    SetEntryComment(i, oem ? *oem : utf8);
}

std::string TZipFile::EntryCommentText(std::size_t i) const {
    const std::optional<std::string_view> comment = EntryComment(i);
    if (!comment) return {};
    return platform::DecodeEntryText(*comment, Catalogue[i].Central.flags, Catalogue[i].Central.hostSystem);
}

std::string TZipFile::ArchiveCommentDisplayText() const {
    if (!HasArchiveComment) return {};
    // The end record carries no flags: UTF-8 when it is valid as such, else CP437.
    if (platform::IsValidUtf8(ArchiveCommentText)) return ArchiveCommentText;
    return platform::Cp437ToUtf8(ArchiveCommentText);
}

}  // namespace engine
