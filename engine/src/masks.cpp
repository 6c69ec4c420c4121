// DOS-style wildcard matching of file titles ("*.TXT", "READ?.ME").
#include "ascii_case.h"
#include "engine/zip_file.h"

namespace engine {
namespace {

// Splits at the last ".": base and extension (empty when there is no ".").
std::pair<std::string, std::string> SplitTitle(const std::string& title) {
    auto dot = title.find_last_of('.');
    if (dot == std::string::npos) return {title, ""};
    return {title.substr(0, dot), title.substr(dot + 1)};
}

// The mask part with its wildcards filled in from the name part.
std::string ExpandWildcards(const std::string& mask, const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '*') {
            if (i < name.size()) out += name.substr(i);
            break;
        }
        if (mask[i] == '?') {
            if (i < name.size()) out += name[i];
        } else {
            out += mask[i];
        }
    }
    return out;
}

}  // namespace

bool TZipFile::MatchesMask(const std::string& name, const std::string& mask) {
    std::string upperName = UpperAscii(name);
    std::string title = upperName.substr(upperName.find_last_of('\\') == std::string::npos
                                             ? 0
                                             : upperName.find_last_of('\\') + 1);
    std::string upperMask = UpperAscii(mask);
    if (upperMask.empty()) return false;
    auto [nameBase, nameExt] = SplitTitle(title);
    auto [maskBase, maskExt] = SplitTitle(upperMask);
    std::string base = ExpandWildcards(maskBase, nameBase);
    std::string ext = ExpandWildcards(maskExt, nameExt);
    if (title.find('.') == std::string::npos && ext.empty()) return base == title;
    return base + "." + ext == title;
}

}  // namespace engine
