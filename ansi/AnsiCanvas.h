// The picture of an AnsiScreen: a back-buffer image that follows the screen's
// changes cell by cell (the font's glyph on the cell's background), moves its
// pixels when the screen scrolls, and tells its owner which area changed.
// Widgets paint from it; nothing is drawn outside a paint event.
#pragma once

#include "AnsiScreen.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <functional>

class AnsiCanvas : public AnsiScreenObserver {
public:
    // The fixed-pitch font that shows the PC character set.
    static QFont ScreenFont();

    explicit AnsiCanvas(const AnsiScreen& screen, const QFont& font = ScreenFont());

    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int ScreenWidth() const { return AnsiScreen::kColumns * cellWidth_; }
    int ScreenHeight() const { return AnsiScreen::kRows * cellHeight_; }
    const QImage& Image() const { return image_; }
    QRect CellRect(int col, int row) const;

    // Draws every cell of the screen anew.
    void Redraw();

    // Called with each area of the image that changed.
    std::function<void(const QRect&)> changed;
    std::function<void()> beep;

    void CellChanged(int col, int row) override;
    void Scrolled() override;
    void Cleared() override;
    void Beep() override;

private:
    void Paint(int col, int row);
    void Changed(const QRect& area);

    const AnsiScreen& screen_;
    QFont font_;
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    int ascent_ = 12;
    QImage image_;
};
