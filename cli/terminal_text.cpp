#include "terminal_text.h"

#include <cstdio>

namespace cli {
namespace {

// Length of the UTF-8 sequence starting at `at`, 0 when it is not one.
std::size_t SequenceLength(std::string_view s, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}  // namespace

std::string Printable(std::string_view text, bool multiLine) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceLength(text, at, code);
        if (length == 0) {
            AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (code == '\r' && multiLine && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
            continue;
        }
        if (multiLine && (code == '\n' || code == '\t')) {
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == 0x7F) {
            AppendEscape(out, "\\x%02x", static_cast<unsigned>(code));
        } else if (code >= 0x80 && code <= 0x9F) {
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(code));
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

std::size_t TextColumns(std::string_view text) {
    std::size_t columns = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++columns;
    return columns;
}

std::string TailColumns(std::string_view text, std::size_t columns) {
    std::size_t at = text.size();
    while (at > 0 && columns > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) --columns;
    }
    // Never start inside a character.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return std::string(text.substr(at));
}

}  // namespace cli
