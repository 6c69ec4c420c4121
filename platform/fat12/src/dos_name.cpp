#include "platform/fat12/dos_name.h"

#include <cstring>

namespace platform::fat12 {

namespace {

bool isNameByte(std::uint8_t c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::uint8_t upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

// Splits at the single dot; false when there is more than one.
bool splitName(std::string_view text, std::string_view* base, std::string_view* ext) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        *base = text;
        *ext = {};
        return true;
    }
    if (text.find('.', dot + 1) != std::string_view::npos) return false;
    *base = text.substr(0, dot);
    *ext = text.substr(dot + 1);
    return true;
}

std::string trimmedField(const DirName& name, std::size_t from, std::size_t count) {
    std::string out(reinterpret_cast<const char*>(name.data()) + from, count);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::optional<DirName> makeDirName(std::string_view name) {
    std::string_view base, ext;
    if (!splitName(name, &base, &ext)) return std::nullopt;
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (name.back() == '.') return std::nullopt;
    DirName out;
    out.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(base[i]);
        if (!isNameByte(c)) return std::nullopt;
        out[i] = upper(c);
    }
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(ext[i]);
        if (!isNameByte(c)) return std::nullopt;
        out[8 + i] = upper(c);
    }
    return out;
}

std::optional<DirName> shortDirName(std::string_view hostName) {
    // Each character as one byte of the name: '_' for what DOS cannot hold.
    auto dosForm = [](std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(text[i]);
            if (c == ' ') continue;
            if (c >= 0x80) {
                // A UTF-8 sequence counts once: its continuation bytes add nothing.
                if ((c & 0xC0) != 0x80) out += '_';
                continue;
            }
            out += isNameByte(c) ? static_cast<char>(upper(c)) : '_';
        }
        return out;
    };
    std::size_t start = 0;
    while (start < hostName.size() && (hostName[start] == '.' || hostName[start] == ' ')) ++start;
    const std::string_view name = hostName.substr(start);
    const auto first = name.find('.'), last = name.rfind('.');
    std::string base = dosForm(name.substr(0, first));
    std::string ext = last == std::string_view::npos ? std::string() : dosForm(name.substr(last + 1));
    if (base.empty()) return std::nullopt;
    if (base.size() > 8) base.resize(8);
    if (ext.size() > 3) ext.resize(3);
    return makeDirName(ext.empty() ? base : base + "." + ext);
}

std::string displayName(const DirName& name) {
    std::string base = trimmedField(name, 0, 8);
    const std::string ext = trimmedField(name, 8, 3);
    return ext.empty() ? base : base + "." + ext;
}

std::optional<DirName> makeLabelName(std::string_view label) {
    if (label.empty() || label.size() > 11 || label.front() == ' ') return std::nullopt;
    DirName out;
    out.fill(' ');
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(label[i]);
        if (c != ' ' && !isNameByte(c)) return std::nullopt;
        out[i] = upper(c);
    }
    return out;
}

std::string labelText(const DirName& name) { return trimmedField(name, 0, 11); }

std::optional<DirName> makePattern(std::string_view pattern) {
    std::string_view base, ext;
    if (pattern.empty() || !splitName(pattern, &base, &ext)) return std::nullopt;
    DirName out;
    out.fill(' ');
    auto fill = [&](std::string_view part, std::size_t from, std::size_t width) {
        std::size_t i = 0;
        for (char ch : part) {
            const auto c = static_cast<std::uint8_t>(ch);
            if (c == '*') {
                for (; i < width; ++i) out[from + i] = '?';
                return true;
            }
            if (i >= width || (c != '?' && !isNameByte(c))) return false;
            out[from + i++] = upper(c);
        }
        return true;
    };
    if (!fill(base, 0, 8) || !fill(ext, 8, 3)) return std::nullopt;
    return out;
}

bool matchesPattern(const DirName& name, const DirName& pattern) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

}  // namespace platform::fat12
