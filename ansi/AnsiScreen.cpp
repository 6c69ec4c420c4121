#include "AnsiScreen.h"

#include <algorithm>

AnsiScreen::AnsiScreen() { ResetState(); }

void AnsiScreen::ResetState() {
    CursorCol = 1;
    CursorRow = 1;
    AttrChanged = false;
    Bold = Blink = Inverse = false;
    SavedRow = SavedCol = -1;
    Foreground = 15;
    Background = 0;
}

void AnsiScreen::Output(std::uint8_t b) {
    // Attributes reach the colours only when the next byte goes out.
    if (AttrChanged) {
        if (Bold) Foreground |= 8;
        if (Blink) Foreground |= 16;
        if (Inverse) std::swap(Foreground, Background);
        AttrChanged = false;
    }
    switch (b) {
        case 7:
            if (observer_) observer_->Beep();
            break;
        case 8: Backspace(); break;
        case 9: Tab(); break;
        case 10:
            Background = 0;
            NextLine();
            break;
        case 11:
            CursorCol = 1;
            CursorRow = 1;
            break;
        case 12:
            Background = 0;
            Clear();
            break;
        case 13:
            Background = 0;
            CursorCol = 1;
            break;
        default: Draw(b); break;
    }
}

void AnsiScreen::Put(int col, int row, std::uint8_t ch) {
    cells_[Offset(col, row)] = {ch, static_cast<std::uint8_t>(Foreground), static_cast<std::uint8_t>(Background)};
    if (observer_) observer_->CellChanged(col, row);
}

void AnsiScreen::Draw(std::uint8_t ch) {
    Put(CursorCol, CursorRow, ch);
    if (CursorCol < kColumns) {
        ++CursorCol;
    } else {
        CursorCol = 1;
        NextLine();
    }
}

// Back one cell and blank it, the cursor staying on it; from column 1 to the end of the row above.
void AnsiScreen::Backspace() {
    if (CursorCol >= 2) {
        --CursorCol;
    } else if (CursorRow >= 2) {
        --CursorRow;
        CursorCol = kColumns;
    } else {
        return;
    }
    Put(CursorCol, CursorRow, ' ');
}

// Tab stops are the columns that are multiples of 8; there is none on column 80.
void AnsiScreen::Tab() {
    const int next = (CursorCol / 8 + 1) * 8;
    if (CursorCol >= kColumns || next >= kColumns) {
        CursorCol = 1;
        NextLine();
    } else {
        CursorCol = next;
    }
}

void AnsiScreen::NextLine() {
    if (CursorRow < kRows) {
        ++CursorRow;
        return;
    }
    std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    const AnsiCell blank{' ', static_cast<std::uint8_t>(Foreground), static_cast<std::uint8_t>(Background)};
    std::fill(cells_.end() - kColumns, cells_.end(), blank);
    if (observer_) observer_->Scrolled();
}

void AnsiScreen::Clear() {
    cells_.fill({' ', static_cast<std::uint8_t>(Foreground), static_cast<std::uint8_t>(Background)});
    CursorCol = 1;
    CursorRow = 1;
    if (observer_) observer_->Cleared();
}

void AnsiScreen::EraseToEndOfLine() {
    for (int col = CursorCol; col <= kColumns; ++col) Put(col, CursorRow, ' ');
}
