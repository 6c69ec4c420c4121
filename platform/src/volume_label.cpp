/*
 * Turns typed text into a DOS volume label: outer spaces go, ASCII letters become capitals and the
 * length is capped. The first character that cannot stand in a label ends the work with no value
 * and is handed back for RefusedLabelText to quote. Blank text gives an empty label, which is not
 * a refusal.
 */
#include "platform/volume_label.h"

#include <cstring>

#include "platform/codepage.h"

namespace platform {
namespace {

// Besides the control characters, what the DOS LABEL command refuses.
constexpr char kRefusedInLabels[] = "*?/\\|.,;:+=[]()&^<>\"";

bool Refused(char32_t code) {
    // The range tests come first, so strchr never sees zero, which would match the list's
    // terminator.
    return code < 0x20 || code >= 0x7F || std::strchr(kRefusedInLabels, static_cast<char>(code)) != nullptr;
}

}  // namespace

std::optional<std::string> DosVolumeLabel(std::string_view text, std::string* refused) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string label;
    std::size_t i = 0;
    // Text past the limit is dropped unchecked. The cut may fall after a space, hence the second
    // trim below.
    while (i < text.size() && label.size() < kVolumeLabelBytes) {
        const std::size_t start = i;
        char32_t code = 0;
        // A byte that starts no character is refused as it stands.
        const bool character = NextCodePoint(text, i, code);
        if (!character) i = start + 1;
        if (!character || Refused(code)) {
            if (refused) *refused = std::string(text.substr(start, i - start));
            return std::nullopt;
        }
        const char c = static_cast<char>(code);
        label += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

std::string RefusedLabelText(const std::string& refused) {
    return "A volume label cannot hold \"" + refused + "\" !";
}

}  // namespace platform
