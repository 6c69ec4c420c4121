#include "entry_selection.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "engine/file_list.h"
#include "platform/codepage.h"

namespace cli {
namespace {

// UTF-8 decoded into characters; a byte that begins no character stands for itself.
std::u32string Characters(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        if (platform::NextCodePoint(text, at, code)) {
            out += code;
        } else {
            // Kept apart from every real character.
            out += static_cast<char32_t>(0x110000 + static_cast<unsigned char>(text[at++]));
        }
    }
    return out;
}

// Matches `c` against the set that starts after the "[" at `p`; `end` gets the
// position after its "]". False in `closed` when there is no "]".
bool InSet(const std::u32string& pattern, std::size_t p, char32_t c, std::size_t& end, bool& closed) {
    bool negate = false;
    if (p < pattern.size() && (pattern[p] == U'!' || pattern[p] == U'^')) {
        negate = true;
        ++p;
    }
    bool found = false;
    bool first = true;
    // One character of the set at `p`, "\\" taking the next as it is; `p` moves past it.
    auto member = [&](std::size_t& at) {
        if (pattern[at] == U'\\' && at + 1 < pattern.size()) ++at;
        return pattern[at++];
    };
    while (p < pattern.size() && (first || pattern[p] != U']')) {
        first = false;
        const char32_t low = member(p);
        char32_t high = low;
        if (p + 1 < pattern.size() && pattern[p] == U'-' && pattern[p + 1] != U']') {
            ++p;
            high = member(p);
        }
        if (low <= c && c <= high) found = true;
    }
    closed = p < pattern.size();
    end = p + 1;
    return found != negate;
}

bool Matches(const std::u32string& name, const std::u32string& pattern) {
    std::size_t n = 0, p = 0;
    // Where the last "*" was and how much of the name it took: on a mismatch it takes one more.
    std::size_t starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char32_t c = pattern[p];
            if (c == U'*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (c == U'?') {
                ++p;
                ++n;
                continue;
            }
            if (c == U'[') {
                std::size_t end = 0;
                bool closed = false;
                const bool in = InSet(pattern, p + 1, name[n], end, closed);
                if (closed) {
                    if (in) {
                        p = end;
                        ++n;
                        continue;
                    }
                } else if (name[n] == U'[') {  // no "]": an ordinary "["
                    ++p;
                    ++n;
                    continue;
                }
            } else {
                std::size_t next = p + 1;
                const char32_t literal = c == U'\\' && next < pattern.size() ? pattern[next++] : c;
                if (literal == name[n]) {
                    p = next;
                    ++n;
                    continue;
                }
            }
        }
        if (starP == std::u32string::npos) return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

// An operand without "*", "?", "[" or "\\" matches exactly the name it spells.
bool IsLiteral(std::string_view operand) { return operand.find_first_of("*?[\\") == std::string_view::npos; }

}  // namespace

bool MatchesEntryPattern(std::string_view path, std::string_view pattern) {
    return Matches(Characters(path), Characters(pattern));
}

std::string OperandName(const engine::TZipFile& zip, std::size_t index) {
    std::string name = zip.EntryHostName(index);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

Selection SelectEntries(const engine::TZipFile& zip, const std::vector<std::string>& operands,
                        const std::optional<std::string>& masks) {
    Selection selection;
    if (operands.empty() && !masks) {
        // Every entry, without a name made for each.
        selection.indices.resize(zip.Count());
        std::iota(selection.indices.begin(), selection.indices.end(), std::size_t{0});
        return selection;
    }
    std::vector<bool> used(operands.size(), false);
    const std::vector<std::string> maskList = masks ? engine::SplitMasks(*masks) : std::vector<std::string>{};
    // Plain names are looked up, so that naming thousands of entries costs no
    // comparison of each with every entry; only patterns are tried on each name,
    // decoded once.
    std::unordered_multimap<std::string_view, std::size_t> literals;
    std::vector<std::pair<std::u32string, std::size_t>> patterns;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        if (IsLiteral(operands[k])) literals.emplace(operands[k], k);
        else patterns.emplace_back(Characters(operands[k]), k);
    }
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        const std::string name = OperandName(zip, i);
        bool named = operands.empty();
        // Every operand is tried, so that each one that names something counts as used.
        const auto [first, last] = literals.equal_range(name);
        for (auto it = first; it != last; ++it) used[it->second] = named = true;
        if (!patterns.empty()) {
            const std::u32string characters = Characters(name);
            for (const auto& [pattern, k] : patterns) {
                if (name == operands[k] || Matches(characters, pattern)) used[k] = named = true;
            }
        }
        if (!named) continue;
        if (masks && std::none_of(maskList.begin(), maskList.end(), [&](const std::string& mask) {
                return engine::TZipFile::MatchesMask(zip.EntryTitle(i), mask);
            }))
            continue;
        selection.indices.push_back(i);
    }
    for (std::size_t k = 0; k < operands.size(); ++k)
        if (!used[k]) selection.unmatched.push_back(operands[k]);
    return selection;
}

}  // namespace cli
