#include "platform/inifile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cstdlib>

#include "platform/bounded_read.h"

namespace platform {
namespace {

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name of a "[Name]" line.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    auto close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
}

// The key of a "key=value" line; comments (";") and blank lines have none.
std::optional<std::string> KeyOf(const std::string& line) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    auto eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(0, eq));
}

std::string ValueOf(const std::string& line) { return Trim(std::string_view(line).substr(line.find('=') + 1)); }

// Index range [first, end) of a section's body; first = npos when absent.
std::pair<std::size_t, std::size_t> FindSection(const std::vector<std::string>& lines, const std::string& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionOf(lines[i]);
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end])) ++end;
        return {i + 1, end};
    }
    return {std::string::npos, std::string::npos};
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::vector<std::string>> IniFile::Load() const {
    std::vector<std::string> lines;
    std::string text;
    // A file that is missing or cannot be read holds no settings yet.
    if (ReadFileBounded(path_, kMaxIniFileSize, text) == ReadOutcome::TooLarge) return std::nullopt;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end - at > kMaxIniLineLength) return std::nullopt;
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

bool IniFile::Store(const std::vector<std::string>& lines) const {
    // Write beside the file and rename over it, so a failed write loses nothing.
    std::string pattern = path_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // First write into a fresh configuration directory.
        std::string dir = DirectoryOf(path_);
        for (std::size_t at = 1; at != std::string::npos; at = dir.find('/', at + 1))
            ::mkdir(dir.substr(0, at).c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
        std::copy(pattern.begin(), pattern.end(), name.begin());
        fd = ::mkostemp(name.data(), O_CLOEXEC);
    }
    if (fd < 0) return false;
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (ok) ::chmod(name.data(), 0644);
    if (!ok || ::rename(name.data(), path_.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    return true;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
    auto loaded = Load();
    if (!loaded) return fallback;
    const auto& lines = *loaded;
    auto [first, end] = FindSection(lines, section);
    if (first == std::string::npos) return fallback;
    for (std::size_t i = first; i < end; ++i)
        if (auto k = KeyOf(lines[i]); k && SameName(*k, key)) return ValueOf(lines[i]);
    return fallback;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    std::string text = ReadString(section, key, "");
    if (text.empty()) return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return fallback;
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const std::string& section) const {
    auto loaded = Load();
    return loaded && FindSection(*loaded, section).first != std::string::npos;
}

std::vector<std::string> IniFile::ReadSectionKeys(const std::string& section) const {
    auto loaded = Load();
    std::vector<std::string> keys;
    if (!loaded) return keys;
    const auto& lines = *loaded;
    auto [first, end] = FindSection(lines, section);
    if (first == std::string::npos) return keys;
    for (std::size_t i = first; i < end; ++i)
        if (auto k = KeyOf(lines[i])) keys.push_back(*k);
    return keys;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    auto loaded = Load();
    if (!loaded) return false;
    auto& lines = *loaded;
    // Keys and values are single lines; a line break would forge other keys.
    std::string clean;
    for (char c : value) clean += (c == '\r' || c == '\n') ? ' ' : c;
    auto [first, end] = FindSection(lines, section);
    std::string line = key + "=" + clean;
    if (first == std::string::npos) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
        return Store(lines);
    }
    for (std::size_t i = first; i < end; ++i)
        if (auto k = KeyOf(lines[i]); k && SameName(*k, key)) {
            lines[i] = line;
            return Store(lines);
        }
    // After the section's last non-blank line.
    std::size_t at = end;
    while (at > first && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<long>(at), line);
    return Store(lines);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    auto loaded = Load();
    if (!loaded) return false;
    auto& lines = *loaded;
    auto [first, end] = FindSection(lines, section);
    if (first == std::string::npos) return true;
    for (std::size_t i = first; i < end; ++i)
        if (auto k = KeyOf(lines[i]); k && SameName(*k, key)) {
            lines.erase(lines.begin() + static_cast<long>(i));
            return Store(lines);
        }
    return true;
}

bool IniFile::EraseSection(const std::string& section) {
    auto loaded = Load();
    if (!loaded) return false;
    auto& lines = *loaded;
    auto [first, end] = FindSection(lines, section);
    if (first == std::string::npos) return true;
    lines.erase(lines.begin() + static_cast<long>(first - 1), lines.begin() + static_cast<long>(end));
    return Store(lines);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& file) {
    return IniFile(file).ReadString(section, key, fallback);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& file) {
    IniFile ini(file);
    return value ? ini.WriteString(section, key, *value) : ini.DeleteKey(section, key);
}

std::string DirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramPath() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string IniFileLocation(const std::string& programPath) {
    if (const char* forced = std::getenv("TARVO_INI"); forced && *forced) return forced;
    // A portable copy: only where someone put one; none is ever made beside a
    // program, which may well sit in a system folder.
    if (!programPath.empty()) {
        const std::string dir = DirectoryOf(programPath);
        const std::string beside = (dir == "/" ? "" : dir) + "/" + kIniFileName;
        struct stat st {};
        if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = ".";
    return base + "/tarvo/" + kIniFileName;
}

}  // namespace platform
