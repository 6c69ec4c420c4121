#include "entry_paths.h"

#include <array>
#include <cstring>

namespace sfx {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != b[i]) return false;
    return true;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever extension follows.
bool IsDeviceName(const std::string& part) {
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static constexpr std::array<const char*, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kPlain)
        if (EqualsNoCase(base, device)) return true;
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
        const std::string stem = base.substr(0, 3);
        return EqualsNoCase(stem, "COM") || EqualsNoCase(stem, "LPT");
    }
    return false;
}

std::string MadeSafe(std::string part, NameRules rules) {
    for (char& c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '_';
        if (rules == NameRules::kWindows && std::strchr("<>:\"|?*", c)) c = '_';
    }
    if (rules == NameRules::kWindows) {
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (IsDeviceName(part)) part = "_" + part;
    }
    return part;
}

}  // namespace

NameRules HostNameRules() {
#if defined(_WIN32)
    return NameRules::kWindows;
#else
    return NameRules::kPosix;
#endif
}

RelativePath SafeRelativePath(const std::string& name, NameRules rules) {
    std::string rest = name;
    if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') rest.erase(0, 2);
    RelativePath path;
    std::string part;
    auto take = [&] {
        const std::string safe = MadeSafe(part, rules);
        if (!safe.empty() && safe != "." && safe != "..") path.push_back(safe);
        part.clear();
    };
    for (char c : rest) {
        if (c == '/' || c == '\\')
            take();
        else
            part += c;
    }
    take();
    return path;
}

std::string JoinedPath(const RelativePath& path, NameRules rules) {
    std::string text;
    for (const auto& part : path) {
        if (!text.empty()) text += rules == NameRules::kWindows ? '\\' : '/';
        text += part;
    }
    return text;
}

}  // namespace sfx
