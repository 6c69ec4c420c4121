// The simulated 80 x 25 PC text screen the ANSI viewer plays into: its cells,
// the cursor, the colour state and the output of one byte (control bytes act,
// every other byte is drawn). Free of any toolkit, so tests drive it directly;
// a drawing surface follows it through the observer.
#pragma once

#include <array>
#include <cstdint>

struct AnsiCell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 15;  // palette indices as the screen set them (bit 4 = blink)
    std::uint8_t bg = 0;
    friend bool operator==(const AnsiCell&, const AnsiCell&) = default;
};

class AnsiScreenObserver {
public:
    virtual ~AnsiScreenObserver() = default;
    // The cell at column col, row row (both from 1) got new contents.
    virtual void CellChanged(int col, int row) = 0;
    // Every row moved up by one; the bottom row is blank in the background colour.
    virtual void Scrolled() = 0;
    // Every cell is blank in the background colour.
    virtual void Cleared() = 0;
    virtual void Beep() = 0;
};

class AnsiScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    AnsiScreen();

    void SetObserver(AnsiScreenObserver* observer) { observer_ = observer; }

    // The colour state a playback starts from: white on black, no attributes, no saved position.
    void ResetState();

    // Output of one byte: bell, backspace, tab, line feed, home, form feed and
    // carriage return act; every other byte is drawn at the cursor.
    void Output(std::uint8_t b);
    // Blank screen in the background colour, cursor home.
    void Clear();
    // Blanks the cursor's cell and the rest of its row in the background colour.
    void EraseToEndOfLine();
    // The next row, scrolling the screen up from the last one; the column stays.
    void NextLine();

    const AnsiCell& Cell(int col, int row) const { return cells_[Offset(col, row)]; }

    // State, as the escape sequences change it. Cursor from 1 (column 1..80, row 1..25).
    int CursorCol = 1;
    int CursorRow = 1;
    bool AttrChanged = false;
    bool Bold = false;
    bool Blink = false;
    bool Inverse = false;
    int SavedRow = -1;
    int SavedCol = -1;
    int Foreground = 15;
    int Background = 0;

private:
    static constexpr int Offset(int col, int row) { return (row - 1) * kColumns + (col - 1); }
    void Put(int col, int row, std::uint8_t ch);
    void Draw(std::uint8_t ch);
    void Backspace();
    void Tab();

    std::array<AnsiCell, kColumns * kRows> cells_{};
    AnsiScreenObserver* observer_ = nullptr;
};
