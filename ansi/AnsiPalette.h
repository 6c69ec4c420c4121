// The sixteen colours of the PC text screen and how ANSI colour numbers pick them.
// Index i + 8 is the bright form of colour i, which is what bold (OR 8) relies on.
#pragma once

#include <array>
#include <cstdint>

struct AnsiRgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const AnsiRgb&, const AnsiRgb&) = default;
};

inline constexpr std::array<AnsiRgb, 16> kAnsiPalette = {{
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128},  // black, blue, green, cyan
    {128, 0, 0},     {128, 0, 128},   {128, 128, 0}, {192, 192, 192},  // red, magenta, brown, light grey
    {128, 128, 128}, {0, 0, 255},     {0, 255, 0},   {0, 255, 255},    // dark grey and the bright colours
    {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255},
}};

// The palette index of ANSI colour 0..7 (black, red, green, yellow, blue, magenta, cyan, white).
inline constexpr std::array<std::uint8_t, 8> kAnsiColourIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour of a cell's index. Blink sets bit 4, which the screen does not
// animate: a blinking character shows steadily in its colour.
inline constexpr AnsiRgb PaletteColour(unsigned index) { return kAnsiPalette[index & 15]; }
