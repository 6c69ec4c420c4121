#include "AnsiCanvas.h"

#include "AnsiPalette.h"
#include "PcCharacterSet.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>

namespace {

QColor ColourOf(unsigned index) {
    const AnsiRgb c = PaletteColour(index);
    return QColor(c.red, c.green, c.blue);
}

// The block and shade characters fill their cells exactly, as the PC's own
// glyphs do, so that pictures built from them show no seams between cells.
bool PaintBlock(QPainter& p, const QRect& r, std::uint8_t ch, const QColor& fg) {
    const int halfWidth = r.width() / 2, halfHeight = r.height() / 2;
    switch (ch) {
        case 0xDB: p.fillRect(r, fg); return true;
        case 0xDC: p.fillRect(r.adjusted(0, halfHeight, 0, 0), fg); return true;
        case 0xDD: p.fillRect(QRect(r.left(), r.top(), halfWidth, r.height()), fg); return true;
        case 0xDE: p.fillRect(r.adjusted(halfWidth, 0, 0, 0), fg); return true;
        case 0xDF: p.fillRect(QRect(r.left(), r.top(), r.width(), halfHeight), fg); return true;
        case 0xB0:
        case 0xB1:
        case 0xB2: {
            // Light, medium and dark shade: a quarter, half or three quarters of the pixels.
            static constexpr std::uint8_t kRows[3][2] = {{0x22, 0x88}, {0x55, 0xAA}, {0xDD, 0x77}};
            const std::uint8_t* rows = kRows[ch - 0xB0];
            p.setPen(fg);
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    if (rows[y & 1] & (0x80 >> (x & 7))) p.drawPoint(r.left() + x, r.top() + y);
            return true;
        }
        default: return false;
    }
}

}  // namespace

QFont AnsiCanvas::ScreenFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // About the 8 x 16 cell of the PC's text screen.
    font.setPixelSize(13);
    return font;
}

AnsiCanvas::AnsiCanvas(const AnsiScreen& screen, const QFont& font) : screen_(screen), font_(font) {
    const QFontMetrics metrics(font_);
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('A')));
    cellHeight_ = std::max(1, metrics.height());
    ascent_ = metrics.ascent();
    image_ = QImage(ScreenWidth(), ScreenHeight(), QImage::Format_RGB32);
    Redraw();
}

QRect AnsiCanvas::CellRect(int col, int row) const {
    return QRect((col - 1) * cellWidth_, (row - 1) * cellHeight_, cellWidth_, cellHeight_);
}

void AnsiCanvas::Changed(const QRect& area) {
    if (changed) changed(area);
}


void AnsiCanvas::Paint(int col, int row) {
    const AnsiCell& cell = screen_.Cell(col, row);
    const QRect r = CellRect(col, row);
    QPainter p(&image_);
    p.fillRect(r, ColourOf(cell.bg));
    if (PaintBlock(p, r, cell.ch, ColourOf(cell.fg))) return;
    const char32_t glyph = PcGlyph(cell.ch);
    if (glyph == U' ' || glyph == 0xA0) return;
    // A glyph wider or taller than its cell never spills into the neighbours.
    p.setClipRect(r);
    p.setFont(font_);
    p.setPen(ColourOf(cell.fg));
    p.drawText(QPoint(r.left(), r.top() + ascent_), QString::fromUcs4(&glyph, 1));
}

void AnsiCanvas::Redraw() {
    for (int row = 1; row <= AnsiScreen::kRows; ++row)
        for (int col = 1; col <= AnsiScreen::kColumns; ++col) Paint(col, row);
    Changed(image_.rect());
}

void AnsiCanvas::CellChanged(int col, int row) {
    Paint(col, row);
    Changed(CellRect(col, row));
}

void AnsiCanvas::Scrolled() {
    // The pixels move up one row; only the new bottom row is drawn.
    const qsizetype line = image_.bytesPerLine();
    uchar* bits = image_.bits();
    std::memmove(bits, bits + line * cellHeight_, static_cast<size_t>(line * (ScreenHeight() - cellHeight_)));
    for (int col = 1; col <= AnsiScreen::kColumns; ++col) Paint(col, AnsiScreen::kRows);
    Changed(image_.rect());
}

void AnsiCanvas::Cleared() {
    image_.fill(ColourOf(screen_.Cell(1, 1).bg));
    Changed(image_.rect());
}

void AnsiCanvas::Beep() {
    if (beep) beep();
}
