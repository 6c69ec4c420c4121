#include "PcCharacterSet.h"

#include "platform/codepage.h"

#include <array>
#include <string>

namespace {

// Glyphs of the control range, which text files use as line ends and the screen shows as pictures.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};
constexpr char32_t kHouse = 0x2302;  // 0x7F

// One UTF-8 sequence of at most three bytes, as the code page conversion gives it.
char32_t DecodeOne(const std::string& utf8) {
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
    if (utf8.size() == 1) return b(0);
    if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

std::array<char32_t, 256> BuildTable() {
    std::array<char32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        if (b < 0x20) table[b] = kControlGlyphs[b];
        else if (b == 0x7F) table[b] = kHouse;
        else if (b < 0x80) table[b] = b;
        else table[b] = DecodeOne(platform::Cp437ToUtf8(std::string(1, static_cast<char>(b))));
    }
    return table;
}

}  // namespace

char32_t PcGlyph(std::uint8_t b) {
    static const std::array<char32_t, 256> table = BuildTable();
    return table[b];
}
