#include "platform/fat12/diskette_path.h"

#include "platform/fat12/dos_name.h"

namespace platform::fat12 {

bool hasDriveLetter(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return false;
    const char c = text[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::optional<DiskettePath> parseDiskettePath(std::string_view text) {
    if (!hasDriveLetter(text)) return std::nullopt;
    DiskettePath out;
    out.drive = static_cast<char>(text[0] >= 'a' ? text[0] - 32 : text[0]);
    std::string_view rest = text.substr(2);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') continue;
        const std::string_view part = rest.substr(start, i - start);
        start = i + 1;
        if (part.empty()) {
            // Only a leading separator or a trailing one may leave a part empty.
            if (i == 0 || i == rest.size()) continue;
            return std::nullopt;
        }
        const auto name = makeDirName(part);
        if (!name) return std::nullopt;
        if (!out.path.empty()) out.path += '\\';
        out.path += displayName(*name);
    }
    return out;
}

}  // namespace platform::fat12
