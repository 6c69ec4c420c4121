#include "terminal_text.h"

#include <locale.h>
#include <wchar.h>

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

namespace {

// The columns of the character at text[at], which `at` is moved past.
std::size_t CharacterColumns(std::string_view text, std::size_t& at) {
    char32_t code = 0;
    if (!platform::NextCodePoint(text, at, code)) {
        ++at;
        return 1;
    }
    // The widths of a UTF-8 locale, whatever the process's own locale is.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (code < 0x80 || !utf8) return 1;
    const locale_t previous = ::uselocale(utf8);
    const int width = ::wcwidth(static_cast<wchar_t>(code));
    ::uselocale(previous);
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::size_t TextColumns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) columns += CharacterColumns(text, at);
    return columns;
}

std::string TailColumns(std::string_view text, std::size_t columns) {
    std::size_t start = text.size();
    std::size_t taken = 0;
    while (start > 0) {
        // The character that ends at `start`, or a stray byte there.
        std::size_t begin = start - 1;
        while (begin > 0 && start - begin < 4 && !StartsCharacter(text[begin])) --begin;
        std::size_t end = begin;
        std::size_t width = CharacterColumns(text, end);
        if (end != start) {
            begin = start - 1;
            width = 1;
        }
        if (taken + width > columns) break;
        taken += width;
        start = begin;
    }
    // A combining mark belongs to the character before it, which was cut.
    for (std::size_t next = start; next < text.size() && CharacterColumns(text, next) == 0;) start = next;
    return std::string(text.substr(start));
}

}  // namespace cli
