#include "AnsiParser.h"

#include "AnsiPalette.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kEsc = 0x1B;
const char kIntroducer[] = {kEsc, '['};

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

bool IsCommand(std::uint8_t b) { return b != 0 && std::strchr("ABCDHJKfmsu", b) != nullptr; }

}  // namespace

void AnsiParser::Process(std::uint8_t b) {
    if (b != kEsc && escBuffer_.empty()) {
        screen_.Output(b);
        return;
    }
    if (b == kEsc) {
        escBuffer_ += kEsc;
        if (escBuffer_.size() > 1) Flush();
        return;
    }
    if (escBuffer_.size() == 1) {
        escBuffer_ += static_cast<char>(b);
        if (b != '[') Flush();
        return;
    }
    if (b == '[' || !(IsDigit(b) || b == ';' || IsCommand(b))) {
        escBuffer_ += static_cast<char>(b);
        Flush();
        return;
    }
    if (IsDigit(b) || b == ';') {
        escBuffer_ += static_cast<char>(b);
        if (escBuffer_.size() >= kMaxSequence) Flush();
        return;
    }
    Command(static_cast<char>(b));
    escBuffer_.clear();
}

void AnsiParser::Flush() {
    const std::string pending = std::move(escBuffer_);
    escBuffer_.clear();
    for (char c : pending) screen_.Output(static_cast<std::uint8_t>(c));
}

// After ESC [: nothing left is a missing parameter; a ";" first is an empty one (0);
// otherwise up to three digits and the ";" after them.
int AnsiParser::TakeParameter() {
    constexpr std::size_t start = sizeof kIntroducer;
    if (escBuffer_.size() <= start) return kMissing;
    if (escBuffer_[start] == ';') {
        escBuffer_.erase(start, 1);
        return 0;
    }
    std::size_t end = start;
    int value = 0;
    while (end < escBuffer_.size() && end - start < 3 && IsDigit(escBuffer_[end]))
        value = value * 10 + (escBuffer_[end++] - '0');
    if (end < escBuffer_.size() && escBuffer_[end] == ';') ++end;
    escBuffer_.erase(start, end - start);
    return value;
}

void AnsiParser::Command(char letter) {
    AnsiScreen& s = screen_;
    auto count = [this] {
        const int n = TakeParameter();
        return n == kMissing ? 1 : n;
    };
    switch (letter) {
        case 'A': s.CursorRow = std::max(s.CursorRow - count(), 1); break;
        case 'B': s.CursorRow = std::min(s.CursorRow + count(), AnsiScreen::kRows); break;
        case 'C': s.CursorCol = std::min(s.CursorCol + count(), AnsiScreen::kColumns); break;
        case 'D': s.CursorCol = std::max(s.CursorCol - count(), 1); break;
        case 'H':
        case 'f': {
            const int row = std::max(TakeParameter(), 1);
            const int col = std::max(TakeParameter(), 1);
            if (col <= AnsiScreen::kColumns && row <= AnsiScreen::kRows) {
                s.CursorRow = row;
                s.CursorCol = col;
            }
            break;
        }
        case 'J': {
            const int mode = TakeParameter();
            if (mode == 2) {
                s.Background = 0;
                s.Clear();
            } else if (mode == 0 || mode == 1) {
                const int row = s.CursorRow, col = s.CursorCol;
                s.Background = 0;
                s.Clear();
                s.CursorRow = row;
                s.CursorCol = col;
            }
            break;
        }
        case 'K':
            s.Background = 0;
            s.EraseToEndOfLine();
            s.CursorCol = 1;
            break;
        case 'm': SelectGraphicRendition(); break;
        case 's':
            s.SavedRow = s.CursorRow;
            s.SavedCol = s.CursorCol;
            break;
        case 'u':
            if (s.SavedRow != -1 && s.SavedCol != -1) {
                s.CursorRow = s.SavedRow;
                s.CursorCol = s.SavedCol;
            }
            s.SavedRow = s.SavedCol = -1;
            break;
        default: break;
    }
}

void AnsiParser::SelectGraphicRendition() {
    AnsiScreen& s = screen_;
    auto resetAttributes = [&s] {
        s.Foreground = 7;
        s.Background = 0;
        s.Bold = s.Blink = s.Inverse = false;
    };
    if (escBuffer_.size() == sizeof kIntroducer) resetAttributes();
    for (int value = TakeParameter(); value != kMissing; value = TakeParameter()) {
        if (value == 0) resetAttributes();
        else if (value == 1) s.Bold = true;
        else if (value == 5) s.Blink = true;
        else if (value == 7) s.Inverse = true;
        else if (value >= 30 && value <= 37) s.Foreground = kAnsiColourIndex[value - 30];
        else if (value >= 40 && value <= 47) s.Background = kAnsiColourIndex[value - 40];
        if (value == 1 || value == 5 || value == 7 || (value >= 30 && value <= 47)) s.AttrChanged = true;
    }
}
