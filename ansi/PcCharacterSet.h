// The PC's character set as the text screen draws it: every byte is a glyph,
// the control range 0x01-0x1F and 0x7F included (smileys, card suits, arrows, ...).
#pragma once

#include <cstdint>

// The Unicode character that shows byte b on screen (0x00 shows blank).
char32_t PcGlyph(std::uint8_t b);
