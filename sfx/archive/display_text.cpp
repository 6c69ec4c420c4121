// Names and comments of the archive as text to print.
#include "platform/codepage.h"
#include "platform/zip_names.h"
#include "sfx/zip_layout.h"

namespace sfx {
namespace {

constexpr std::uint16_t kStrongEncryption = 0x0040;

std::string Printable(std::string text, bool keepLineEnds) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (keepLineEnds && (c == '\n' || c == '\r' || c == '\t')) continue;
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

std::string DecodedName(const Entry& entry) {
    return platform::DecodeEntryName(entry.name, entry.flags, entry.hostSystem, entry.extra);
}

std::string FileNameOf(const Entry& entry, bool anyBytes) {
    if (anyBytes && platform::IsRawHostName(entry.name, entry.flags, entry.hostSystem, entry.extra)) return entry.name;
    return DecodedName(entry);
}

std::string DisplayName(const Entry& entry) { return Printable(DecodedName(entry), false); }

std::string DisplayComment(const Layout& layout) {
    // The end record says nothing of the comment's character set: UTF-8 when it
    // is valid UTF-8, else CP437.
    const std::string& c = layout.comment;
    return Printable(platform::IsValidUtf8(c) ? c : platform::Cp437ToUtf8(c), true);
}

bool EntryExpandable(const Entry& entry, StubForm form) {
    const std::uint16_t m = entry.method;
    const bool known = m == 0 || m == 8 || (form == StubForm::kFull && (m <= 6 || m == 9));
    return known && !(entry.flags & kStrongEncryption);
}

}  // namespace sfx
