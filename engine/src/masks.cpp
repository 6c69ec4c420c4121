// Wildcard matching of file titles as long-name systems do it: "*" stands for
// any run of characters (dots included), "?" for exactly one, letters compare
// without regard to ASCII case. "*.*" matches every title, also one without a
// dot, and a mask ending in "." ("*.") matches titles that have no extension.
#include "ascii_case.h"
#include "engine/zip_file.h"

namespace engine {
namespace {

// Iterative glob with one backtrack point: linear in practice, never exponential.
bool Glob(const std::string& text, const std::string& mask) {
    std::size_t t = 0, m = 0, starMask = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == text[t])) {
            ++t;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starText = t;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool TZipFile::MatchesMask(const std::string& name, const std::string& mask) {
    const std::size_t slash = name.find_last_of('\\');
    const std::string title = UpperAscii(slash == std::string::npos ? name : name.substr(slash + 1));
    const std::string upperMask = UpperAscii(mask);
    if (upperMask.empty()) return false;
    if (upperMask == "*.*") return true;
    if (upperMask.back() == '.' && title.find('.') == std::string::npos)
        return Glob(title, upperMask.substr(0, upperMask.size() - 1));
    return Glob(title, upperMask);
}

std::vector<std::string> SplitMasks(const std::string& text) {
    std::vector<std::string> masks;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t semi = text.find(';', start);
        if (semi == std::string::npos) semi = text.size();
        if (semi > start) masks.push_back(text.substr(start, semi - start));
        start = semi + 1;
    }
    return masks;
}

}  // namespace engine
