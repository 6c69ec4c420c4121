// The ANSI viewer: the picture its canvas draws for the screen's cells, and the
// form's playback (kStartPlaybackMessage, pace, Pause, Cancel, Replay, Close).
#include "AnsiCanvas.h"
#include "AnsiPalette.h"
#include "AnsiParser.h"
#include "TAnsiClrFrm.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "WaitFor.h"

#include <gtest/gtest.h>

namespace {

std::string Esc(const std::string& rest) { return "\x1b" + rest; }

QColor Colour(unsigned index) {
    const AnsiRgb c = PaletteColour(index);
    return QColor(c.red, c.green, c.blue);
}

// A screen, its parser and its canvas, fed byte by byte.
struct Picture {
    AnsiScreen screen;
    AnsiParser parser{screen};
    AnsiCanvas canvas{screen};
    Picture() { screen.SetObserver(&canvas); }
    void Feed(const std::string& bytes) {
        for (char c : bytes) parser.Process(static_cast<std::uint8_t>(c));
    }
    QImage Cell(int col, int row) const { return canvas.Image().copy(canvas.CellRect(col, row)); }
    // The picture drawn at once from the cells the screen holds now.
    QImage Expected() const {
        AnsiCanvas fresh(screen);
        return fresh.Image();
    }
};

int PixelsOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

bool ColumnHas(const QImage& image, int x, const QColor& not_) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) != not_) return true;
    return false;
}

bool RowHas(const QImage& image, int y, const QColor& not_) {
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != not_) return true;
    return false;
}

TEST(AnsiCanvas, ScreenIsEightyByTwentyFiveCellsOfTheFont) {
    Picture p;
    EXPECT_EQ(p.canvas.Image().size(), QSize(80 * p.canvas.CellWidth(), 25 * p.canvas.CellHeight()));
    EXPECT_GE(p.canvas.CellWidth(), 6);
    EXPECT_GT(p.canvas.CellHeight(), p.canvas.CellWidth());
    EXPECT_EQ(PixelsOf(p.canvas.Image(), Qt::black), p.canvas.Image().width() * p.canvas.Image().height());
}

// The bold red of ESC [ 1 ; 3 1 m is palette colour 12, on the background of ESC [ 4 4 m.
TEST(AnsiCanvas, BlocksFillTheirCellsInThePaletteColours) {
    Picture p;
    p.Feed(Esc("[1;31;44m") + "\xdb" + "\xdc" + Esc("[0;5;32m") + "\xdb");
    const QImage full = p.Cell(1, 1);
    EXPECT_EQ(PixelsOf(full, QColor(255, 0, 0)), full.width() * full.height());
    const QImage lower = p.Cell(2, 1);
    EXPECT_EQ(lower.pixelColor(0, 0), QColor(0, 0, 128));                      // the blue background above
    EXPECT_EQ(lower.pixelColor(0, lower.height() - 1), QColor(255, 0, 0));     // the half block below
    EXPECT_EQ(PixelsOf(p.Cell(3, 1), Colour(2)), full.width() * full.height());  // blinking green shows green
}

// Lines of the box-drawing characters reach the edges of their cells, so boxes close.
TEST(AnsiCanvas, BoxDrawingLinesMeetTheirNeighbours) {
    Picture p;
    p.Feed("\xc4\xb3\xc5\xcd\xba\xce");  // ─ │ ┼ ═ ║ ╬
    const QColor black(Qt::black);
    for (int col : {1, 3, 4, 6}) {
        const QImage cell = p.Cell(col, 1);
        EXPECT_TRUE(ColumnHas(cell, 0, black)) << col;
        EXPECT_TRUE(ColumnHas(cell, cell.width() - 1, black)) << col;
    }
    for (int col : {2, 3, 5, 6}) {
        const QImage cell = p.Cell(col, 1);
        EXPECT_TRUE(RowHas(cell, 0, black)) << col;
        EXPECT_TRUE(RowHas(cell, cell.height() - 1, black)) << col;
    }
}

TEST(AnsiCanvas, EveryByteButBlanksDrawsAGlyph) {
    Picture p;
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 7 && b != 8 && b != 9 && b != 10 && b != 11 && b != 12 && b != 13 && b != 0x1B && b != ' ' && b != 0xFF)
            all += static_cast<char>(b);
    p.Feed(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int col = static_cast<int>(i % 80) + 1, row = static_cast<int>(i / 80) + 1;
        const QImage cell = p.Cell(col, row);
        EXPECT_LT(PixelsOf(cell, Qt::black), cell.width() * cell.height()) << "byte " << int(static_cast<unsigned char>(all[i]));
    }
}

// What the canvas follows step by step (drawing, erasing, scrolling, clearing)
// is the picture of the final cells.
struct RenderCase {
    const char* name;
    std::string input;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class Renders : public testing::TestWithParam<RenderCase> {};

TEST_P(Renders, MatchThePictureOfTheFinalCells) {
    Picture p;
    p.Feed(GetParam().input);
    EXPECT_EQ(p.canvas.Image(), p.Expected());
}

std::string Lines(int count) {
    std::string text = Esc("[44m");
    for (int i = 1; i <= count; ++i) text += Esc("[3" + std::to_string(i % 8) + "m") + "line " + std::to_string(i) + "\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Renders,
    testing::Values(RenderCase{"ScrollByLineFeeds", Lines(30)},
                    RenderCase{"ScrollFromColumn80OfRow25", Esc("[41m") + Esc("[25;79H") + "AB" + "C"},
                    RenderCase{"ClearAfterColours", Esc("[1;33;44m") + "text" + Esc("[2J") + "x"},
                    RenderCase{"EraseLineAndBackspace", Esc("[42m") + "abcdef" + Esc("[3D") + Esc("[K") + "xy\b\b"},
                    RenderCase{"UnsupportedSequence", Esc("[?7h") + Esc("[") + std::string(50, '1')},
                    RenderCase{"CursorMovesAndRestore", Esc("[5;10H") + "a" + Esc("[s") + Esc("[20;70H") + "b" +
                                                            Esc("[u") + "c" + Esc("[3A") + "d"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

TEST(AnsiCanvas, ScrollingMovesThePictureUpOneRow) {
    Picture p;
    p.Feed(Esc("[1;1H") + Esc("[31m") + "\xdb" + Esc("[25;1H") + Esc("[32m") + "\xdb" + "\n");
    EXPECT_EQ(PixelsOf(p.Cell(1, 24), Colour(2)), p.canvas.CellWidth() * p.canvas.CellHeight());
    EXPECT_EQ(PixelsOf(p.Cell(1, 25), Qt::black), p.canvas.CellWidth() * p.canvas.CellHeight());
    EXPECT_EQ(PixelsOf(p.canvas.Image(), Colour(4)), 0);  // the first row went off the top
}

class AnsiForm : public testing::Test {
protected:
    // Plays the form's text to its end at full speed.
    static bool PlayToEnd(TAnsiClrFrm& form) {
        QSignalSpy finished(&form, &TAnsiClrFrm::PlaybackFinished);
        return WaitFor([&] { return finished.count() > 0; });
    }
    test_support::BoxRecorder recorder_;
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

TEST_F(AnsiForm, LayoutTextsAndStartState) {
    TAnsiClrFrm form;
    EXPECT_EQ(form.windowTitle(), "ANSI Graphics viewer");
    EXPECT_EQ(form.size(), QSize(80 * form.CellWidth(), 25 * form.CellHeight() + 37));
    EXPECT_EQ(form.Button1->text(), "&Cancel");
    EXPECT_EQ(form.BtnPause->text(), "&Pause");
    EXPECT_EQ(form.BtnReplay->text(), "&Replay");
    EXPECT_EQ(form.BtnClose->text(), "&Close");
    EXPECT_EQ(form.Button1->statusTip(), "Cancel ANSI animation");
    EXPECT_TRUE(form.BtnPause->isEnabled());
    EXPECT_FALSE(form.BtnReplay->isEnabled());
    EXPECT_FALSE(form.BtnClose->isEnabled());
    form.show();
    QTest::qWait(20);
    // The buttons in order, left to right, their panel centred under the screen.
    EXPECT_LT(form.Button1->x(), form.BtnPause->x());
    EXPECT_LT(form.BtnPause->x(), form.BtnReplay->x());
    EXPECT_LT(form.BtnReplay->x(), form.BtnClose->x());
    EXPECT_NEAR(form.Panel2->geometry().center().x(), form.width() / 2, 1);
    EXPECT_EQ(form.Panel1->geometry().bottom(), form.height() - 1);
}

// Showing posts kStartPlaybackMessage once; the playback ends with Replay and Close
// enabled; later repaints show the back buffer without playing again.
TEST_F(AnsiForm, ShowingPlaysOnceAndRepaintsDoNotReplay) {
    TAnsiClrFrm form;
    form.DataHandle = QByteArray(Esc("[1;31mA").c_str()) + QByteArray("\0ignored", 8);
    form.BytesPerStep = 1000;
    QSignalSpy finished(&form, &TAnsiClrFrm::PlaybackFinished);
    form.show();
    EXPECT_FALSE(form.Started);  // posted, not played while showing
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    EXPECT_TRUE(form.Started);
    EXPECT_EQ(form.Screen().Cell(1, 1), (AnsiCell{'A', 12, 0}));
    EXPECT_EQ(form.Screen().Cell(2, 1).ch, ' ');  // nothing after the zero byte
    EXPECT_TRUE(form.BtnReplay->isEnabled());
    EXPECT_TRUE(form.BtnClose->isEnabled());
    EXPECT_FALSE(form.BtnPause->isEnabled());
    const QImage before = form.ScreenImage();
    form.repaint();
    form.hide();
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(form.Playing());
    EXPECT_EQ(form.ScreenImage(), before);
    // What the window shows is the back buffer.
    const QImage shown = form.grab().toImage().copy(QRect(QPoint(0, 0), before.size()));
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), before);
}

// A replay starts from the colours of the first playback, whatever the text left set.
TEST_F(AnsiForm, ReplayDrawsTheSamePicture) {
    TAnsiClrFrm form;
    form.DataHandle = QByteArray::fromStdString("first " + Esc("[7;32mend") + Esc("[44m"));
    form.BytesPerStep = 1000;
    form.show();
    ASSERT_TRUE(PlayToEnd(form));
    const QImage first = form.ScreenImage();
    form.BtnReplay->click();
    EXPECT_FALSE(form.BtnReplay->isEnabled());
    EXPECT_FALSE(form.BtnClose->isEnabled());
    ASSERT_TRUE(PlayToEnd(form));
    EXPECT_EQ(form.ScreenImage(), first);
    EXPECT_EQ(form.Screen().Cell(1, 1), (AnsiCell{'f', 15, 0}));
}

TEST_F(AnsiForm, PauseHoldsPlaybackAndCancelEndsIt) {
    TAnsiClrFrm form;
    form.DataHandle = QByteArray(2000, 'x');
    form.BytesPerStep = 1;
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.Screen().CursorCol > 2; }));
    form.BtnPause->click();
    EXPECT_EQ(form.BtnPause->text(), "&Resume");
    const int col = form.Screen().CursorCol, row = form.Screen().CursorRow;
    QTest::qWait(100);
    EXPECT_EQ(form.Screen().CursorCol, col);
    EXPECT_EQ(form.Screen().CursorRow, row);
    form.BtnPause->click();
    EXPECT_EQ(form.BtnPause->text(), "&Pause");
    ASSERT_TRUE(WaitFor([&] { return form.Screen().CursorCol != col || form.Screen().CursorRow != row; }));
    // Cancel ends the playback, a paused one too; the form stays open.
    form.BtnPause->click();
    form.Button1->click();
    EXPECT_TRUE(form.Cancelled());
    EXPECT_FALSE(form.Playing());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.BtnPause->text(), "&Pause");
    EXPECT_TRUE(form.BtnReplay->isEnabled());
    EXPECT_LT(form.Screen().CursorRow, 25);
}

TEST_F(AnsiForm, PlaysAFile) {
    QTemporaryDir dir;
    QFile file(dir.filePath("art.ans"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(Esc("[2J") + Esc("[3;5H") + Esc("[1;36m") + "\xc9\xcd\xbb"));
    file.close();
    TAnsiClrFrm form;
    form.FileName = file.fileName();
    form.BytesPerStep = 2;
    form.show();
    ASSERT_TRUE(PlayToEnd(form));
    EXPECT_EQ(form.Screen().Cell(5, 3), (AnsiCell{0xC9, 11, 0}));
    EXPECT_EQ(form.Screen().Cell(7, 3).ch, 0xBB);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AnsiForm, AMissingFileIsReportedAndClosesTheForm) {
    TAnsiClrFrm form;
    form.FileName = QStringLiteral("/nonexistent/art.ans");
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found !");
    EXPECT_EQ(boxes[0].caption, "ANSI Graphics Viewer Error");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP);
}

// Closed while it plays: exec returns, the playback stops, nothing runs on afterwards.
TEST_F(AnsiForm, ClosingDuringPlaybackIsSafe) {
    auto* form = new TAnsiClrFrm;
    form->DataHandle = QByteArray(5000, 'y');
    form->BytesPerStep = 1;
    QTimer::singleShot(60, form, [form] {
        EXPECT_TRUE(form->Playing());
        form->close();
    });
    form->exec();
    EXPECT_FALSE(form->Playing());
    const int col = form->Screen().CursorCol;
    QTest::qWait(60);
    EXPECT_EQ(form->Screen().CursorCol, col);
    delete form;
    QTest::qWait(30);
}

}  // namespace
