// The escape parser and the 80 x 25 screen: byte sequences against the cells,
// colours and cursor they must leave.
#include "AnsiPalette.h"
#include "AnsiParser.h"
#include "AnsiScreen.h"
#include "PcCharacterSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kEsc = 0x1B;

std::string Esc(const std::string& rest) { return std::string(1, kEsc) + rest; }

struct CellCheck {
    int col, row;
    unsigned char ch;
    int fg = -1;  // -1: not checked
    int bg = -1;
};

struct ScreenCase {
    const char* name;
    std::string input;
    int col, row;  // the cursor afterwards
    std::vector<CellCheck> cells;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

void Feed(AnsiParser& parser, const std::string& bytes) {
    for (char c : bytes) parser.Process(static_cast<std::uint8_t>(c));
}

class Sequences : public testing::TestWithParam<ScreenCase> {};

TEST_P(Sequences, LeaveCellsAndCursor) {
    const ScreenCase& c = GetParam();
    AnsiScreen screen;
    AnsiParser parser(screen);
    Feed(parser, c.input);
    EXPECT_EQ(screen.CursorCol, c.col);
    EXPECT_EQ(screen.CursorRow, c.row);
    for (const CellCheck& want : c.cells) {
        SCOPED_TRACE(testing::Message() << "cell " << want.col << "," << want.row);
        const AnsiCell& got = screen.Cell(want.col, want.row);
        EXPECT_EQ(got.ch, want.ch);
        if (want.fg >= 0) {
            EXPECT_EQ(got.fg, want.fg);
        }
        if (want.bg >= 0) {
            EXPECT_EQ(got.bg, want.bg);
        }
    }
}

const std::string kDigits50(50, '1');

INSTANTIATE_TEST_SUITE_P(
    Parser, Sequences,
    testing::Values(
        ScreenCase{"PlainTextIsWhiteOnBlack", "AB", 3, 1, {{1, 1, 'A', 15, 0}, {2, 1, 'B', 15, 0}}},
        ScreenCase{"EraseDisplay2ClearsAndHomes", "xyz" + Esc("[2J"), 1, 1, {{1, 1, ' ', -1, 0}}},
        ScreenCase{"EraseDisplayWithoutParameterDoesNothing", "xyz" + Esc("[J"), 4, 1, {{1, 1, 'x'}}},
        ScreenCase{"EraseDisplay0ClearsAndKeepsTheCursor", Esc("[5;10Hx") + Esc("[0J"), 11, 5, {{10, 5, ' '}}},
        ScreenCase{"BoldRedIsBrightRed", Esc("[1;31mA"), 2, 1, {{1, 1, 'A', 12, 0}}},
        ScreenCase{"BoldAfterTheColourToo", Esc("[34m") + Esc("[1mA"), 2, 1, {{1, 1, 'A', 9, 0}}},
        ScreenCase{"ColourAndBackground", Esc("[33;44mA"), 2, 1, {{1, 1, 'A', 6, 1}}},
        ScreenCase{"ResetWithoutParameter", Esc("[1;33;44mA") + Esc("[mB"), 3, 1,
                   {{1, 1, 'A', 14, 1}, {2, 1, 'B', 7, 0}}},
        ScreenCase{"ResetByZeroAmongOthers", Esc("[1;31mA") + Esc("[0;32mB"), 3, 1, {{2, 1, 'B', 2, 0}}},
        ScreenCase{"InverseSwapsColours", Esc("[7mA"), 2, 1, {{1, 1, 'A', 0, 15}}},
        ScreenCase{"BlinkSetsBitFour", Esc("[5;32mA"), 2, 1, {{1, 1, 'A', 18, 0}}},
        ScreenCase{"UnknownRenditionIgnored", Esc("[22mA"), 2, 1, {{1, 1, 'A', 15, 0}}},
        ScreenCase{"ThreeDigitsMakeOneParameter", Esc("[0123H"), 3, 12, {}},
        ScreenCase{"MoveToRowAndColumn", Esc("[5;10H"), 10, 5, {}},
        ScreenCase{"MoveToWithF", Esc("[7;2f"), 2, 7, {}},
        ScreenCase{"MoveBeyondTheScreenIgnored", Esc("[5;10H") + Esc("[30;90H") + Esc("[26;1H") + Esc("[1;81H"), 10,
                   5, {}},
        ScreenCase{"MissingOrZeroPositionIsOne", Esc("[3;3H") + Esc("[;5H"), 5, 1, {}},
        ScreenCase{"MoveWithoutParametersHomes", "abc" + Esc("[H"), 1, 1, {}},
        ScreenCase{"RowOnly", Esc("[4H"), 1, 4, {}},
        ScreenCase{"RelativeMovesStopAtTheEdges", Esc("[10;10H") + Esc("[3A") + Esc("[2D") + Esc("[C"), 9, 7, {}},
        ScreenCase{"RelativeMovesClamp", Esc("[5A") + Esc("[100D") + Esc("[30B") + Esc("[100C"), 80, 25, {}},
        ScreenCase{"RestoreBeforeSaveLeavesTheCursor", "ab" + Esc("[u"), 3, 1, {}},
        ScreenCase{"SaveAndRestoreOnce", Esc("[3;4H") + Esc("[s") + Esc("[10;10H") + Esc("[u") + Esc("[1;1H") + Esc("[u"),
                   1, 1, {}},
        ScreenCase{"SaveAndRestore", Esc("[3;4H") + Esc("[s") + Esc("[10;10H") + Esc("[u"), 4, 3, {}},
        ScreenCase{"EraseLineFromTheCursorThenColumnOne", Esc("[44mabcdef") + Esc("[3D") + Esc("[K"), 1, 1,
                   {{3, 1, 'c', 15, 1}, {4, 1, ' ', -1, 0}, {80, 1, ' ', -1, 0}}},
        ScreenCase{"UnsupportedSequenceIsDrawn", Esc("[?7h"), 6, 1,
                   {{1, 1, 0x1B}, {2, 1, '['}, {3, 1, '?'}, {4, 1, '7'}, {5, 1, 'h'}}},
        ScreenCase{"FiftyDigitsAreDrawn", Esc("[") + kDigits50 + "m", 54, 1,
                   {{1, 1, 0x1B}, {2, 1, '['}, {3, 1, '1'}, {52, 1, '1'}, {53, 1, 'm'}}},
        ScreenCase{"EscapeAfterEscapeDrawsBoth", Esc(Esc("A")), 4, 1, {{1, 1, 0x1B}, {2, 1, 0x1B}, {3, 1, 'A'}}},
        ScreenCase{"EscapeWithoutBracketIsDrawn", Esc("Z"), 3, 1, {{1, 1, 0x1B}, {2, 1, 'Z'}}},
        ScreenCase{"SecondBracketIsDrawn", Esc("[1[x"), 6, 1, {{3, 1, '1'}, {4, 1, '['}, {5, 1, 'x'}}},
        ScreenCase{"BackspaceBlanksTheCellBefore", "ab\b", 2, 1, {{1, 1, 'a'}, {2, 1, ' '}}},
        ScreenCase{"BackspaceFromColumnOneGoesUp", "x" + Esc("[2;1H\b"), 80, 1, {{80, 1, ' '}}},
        ScreenCase{"BackspaceAtHomeDoesNothing", "\b", 1, 1, {}},
        ScreenCase{"TabToTheNextMultipleOfEight", "\t", 8, 1, {}},
        ScreenCase{"TabFromAStop", Esc("[1;8H\t"), 16, 1, {}},
        ScreenCase{"TabNearTheEndGoesToTheNextLine", Esc("[1;75H\t"), 1, 2, {}},
        ScreenCase{"TabInColumn80GoesToTheNextLine", Esc("[1;80H\t"), 1, 2, {}},
        ScreenCase{"LineFeedKeepsTheColumnAndResetsTheBackground", Esc("[41mab\nc"), 4, 2,
                   {{2, 1, 'b', 15, 4}, {3, 2, 'c', 15, 0}}},
        ScreenCase{"CarriageReturn", "abc\rX", 2, 1, {{1, 1, 'X'}, {2, 1, 'b'}}},
        ScreenCase{"FormFeedClears", "abc\f", 1, 1, {{1, 1, ' '}}},
        ScreenCase{"VerticalTabHomesWithoutClearing", "abc\vX", 2, 1, {{1, 1, 'X'}, {2, 1, 'b'}}},
        ScreenCase{"BellDrawsNothing", "a\ab", 3, 1, {{2, 1, 'b'}}},
        ScreenCase{"ColumnEightyWraps", Esc("[1;80HXY"), 2, 2, {{80, 1, 'X'}, {1, 2, 'Y'}}},
        ScreenCase{"ColumnEightyOfRow25Scrolls", "T" + Esc("[25;80HXY"), 2, 25,
                   {{1, 1, ' '}, {80, 24, 'X'}, {1, 25, 'Y'}, {80, 25, ' '}}},
        ScreenCase{"LineFeedOnRow25Scrolls", Esc("[25;1HA\nB"), 3, 25, {{1, 24, 'A'}, {2, 25, 'B'}}},
        ScreenCase{"ControlBytesWithoutActionAreDrawn", std::string("\x01\x1a\x7f\x00", 4), 5, 1,
                   {{1, 1, 0x01}, {2, 1, 0x1A}, {3, 1, 0x7F}, {4, 1, 0x00}}}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// What a drawing surface hears from the screen.
struct Recorder : AnsiScreenObserver {
    std::vector<std::pair<int, int>> cells;
    int scrolls = 0, clears = 0, beeps = 0;
    void CellChanged(int col, int row) override { cells.emplace_back(col, row); }
    void Scrolled() override { ++scrolls; }
    void Cleared() override { ++clears; }
    void Beep() override { ++beeps; }
};

TEST(ScreenObserver, HearsDrawnCellsScrollsClearsAndBells) {
    AnsiScreen screen;
    Recorder heard;
    screen.SetObserver(&heard);
    AnsiParser parser(screen);
    Feed(parser, "ab\a" + Esc("[25;1H\n\n") + Esc("[2J"));
    EXPECT_EQ(heard.cells, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ(heard.beeps, 1);
    EXPECT_EQ(heard.scrolls, 2);
    EXPECT_EQ(heard.clears, 1);
}

TEST(ScreenState, ResetGivesTheStartColoursAndForgetsTheSavedPosition) {
    AnsiScreen screen;
    AnsiParser parser(screen);
    Feed(parser, Esc("[1;7;32m") + Esc("[5;5H") + Esc("[s") + "x" + Esc("[1"));
    screen.ResetState();
    parser.Reset();
    EXPECT_TRUE(parser.EscBuffer().empty());
    Feed(parser, Esc("[u") + "A");
    EXPECT_EQ(screen.Cell(1, 1), (AnsiCell{'A', 15, 0}));
}

TEST(Palette, BrightColoursAreTheDimOnesPlusEight) {
    // Every colour's bright form (index + 8) is at least as light in each channel.
    for (unsigned i = 1; i < 8; ++i) {
        const AnsiRgb dim = PaletteColour(i), bright = PaletteColour(i + 8);
        EXPECT_GE(bright.red, dim.red) << i;
        EXPECT_GE(bright.green, dim.green) << i;
        EXPECT_GE(bright.blue, dim.blue) << i;
        EXPECT_NE(bright, dim) << i;
    }
    EXPECT_EQ(PaletteColour(12), (AnsiRgb{255, 0, 0}));
    EXPECT_EQ(PaletteColour(kAnsiColourIndex[4]), (AnsiRgb{0, 0, 128}));     // blue
    EXPECT_EQ(PaletteColour(kAnsiColourIndex[7]), (AnsiRgb{192, 192, 192}));  // white is light grey
    EXPECT_EQ(PaletteColour(kAnsiColourIndex[0] | 8), (AnsiRgb{128, 128, 128}));
    EXPECT_EQ(PaletteColour(18), PaletteColour(2));  // blinking green shows green
}

TEST(PcCharacters, EveryByteHasItsScreenGlyph) {
    struct Glyph {
        std::uint8_t byte;
        char32_t shown;
    };
    for (const Glyph& g : {Glyph{0x00, U' '}, Glyph{0x01, U'\u263A'}, Glyph{0x03, U'\u2665'}, Glyph{0x0D, U'\u266A'},
                           Glyph{0x1A, U'\u2192'}, Glyph{0x1B, U'\u2190'}, Glyph{0x1F, U'\u25BC'}, Glyph{'A', U'A'},
                           Glyph{0x7F, U'\u2302'}, Glyph{0x80, U'\u00C7'}, Glyph{0xB3, U'\u2502'},
                           Glyph{0xC4, U'\u2500'}, Glyph{0xC9, U'\u2554'}, Glyph{0xDB, U'\u2588'},
                           Glyph{0xB0, U'\u2591'}, Glyph{0xE1, U'\u00DF'}, Glyph{0xFE, U'\u25A0'}})
        EXPECT_EQ(PcGlyph(g.byte), g.shown) << int(g.byte);
    // No two bytes from 0x01 to 0xFE look alike.
    std::vector<char32_t> seen;
    for (unsigned b = 1; b < 0xFF; ++b) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), PcGlyph(static_cast<std::uint8_t>(b))), 0) << b;
        seen.push_back(PcGlyph(static_cast<std::uint8_t>(b)));
    }
}

}  // namespace
