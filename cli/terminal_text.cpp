#include "terminal_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace cli {
namespace {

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
        std::size_t next = at;
        if (!platform::NextCodePoint(text, next, code)) {
            AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const std::size_t length = next - at;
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
