// The escape sequences of ANSI art: ESC [ parameters and one command letter
// (cursor moves A B C D H f, erase J K, colours m, save s and restore u).
// Bytes outside a sequence, and every sequence the screen does not know or
// that grows too long, reach the screen as plain characters.
#pragma once

#include "AnsiScreen.h"

#include <cstdint>
#include <string>

class AnsiParser {
public:
    explicit AnsiParser(AnsiScreen& screen) : screen_(screen) {}

    static constexpr std::size_t kMaxSequence = 50;

    void Process(std::uint8_t b);
    // Forgets a half-collected sequence.
    void Reset() { escBuffer_.clear(); }
    const std::string& EscBuffer() const { return escBuffer_; }

private:
    static constexpr int kMissing = -1;

    void Flush();
    // The next parameter of the collected sequence, removing it from the buffer.
    int TakeParameter();
    void Command(char letter);
    void SelectGraphicRendition();

    AnsiScreen& screen_;
    std::string escBuffer_;
};
