#include "TQueltGauge.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

const QColor kFore(0, 0, 255);

// The colours of a desktop theme that the gauge draws with.
struct Theme {
    QColor window;  // behind the hatch lines
    QColor base;    // the empty part
    QColor text;    // frame and percentage
};
const Theme kLight{QColor(200, 200, 200), Qt::white, Qt::black};
const Theme kDark{QColor(49, 54, 59), QColor(35, 38, 41), QColor(239, 240, 241)};

// The light theme's colours, as most of the cases below use them.
const QColor kBack = kLight.base;
const QColor kParent = kLight.window;

// Renders a gauge of the given size onto a plain image.
QImage Render(int width, int height, int progress, bool showText, const Theme& theme = kLight) {
    TQueltGauge gauge;
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::Window, theme.window);
    palette.setColor(QPalette::Base, theme.base);
    palette.setColor(QPalette::Text, theme.text);
    // Text on the window colour is the one a dark theme leaves unreadable on white.
    palette.setColor(QPalette::WindowText, theme.text);
    gauge.setPalette(palette);
    gauge.resize(width, height);
    gauge.SetShowText(showText);
    gauge.SetProgress(progress);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    gauge.render(&image);
    return image;
}

bool IsFrameIntact(const QImage& image, const QColor& frame = kLight.text) {
    const int w = image.width(), h = image.height();
    for (int x = 0; x < w; ++x)
        if (image.pixelColor(x, 0) != frame || image.pixelColor(x, h - 1) != frame) return false;
    for (int y = 0; y < h; ++y)
        if (image.pixelColor(0, y) != frame || image.pixelColor(w - 1, y) != frame) return false;
    return true;
}

int CountInColumns(const QImage& image, int x0, int x1, const QColor& color) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (image.pixelColor(x, y) == color) ++n;
    return n;
}

// Pixels nearer to `color` than to `other`: text drawn with smoothed edges.
int CountNearer(const QImage& image, int x0, int x1, const QColor& color, const QColor& other) {
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (distance(image.pixelColor(x, y), color) < distance(image.pixelColor(x, y), other)) ++n;
    return n;
}

struct FillCase {
    int width;
    int progress;
    int filledRight;  // exclusive right edge of the hatched part
};

class GaugeFill : public testing::TestWithParam<FillCase> {};

TEST_P(GaugeFill, HatchedPartEndsWhereTheEmptyPartBegins) {
    const FillCase c = GetParam();
    const QImage image = Render(c.width, 20, c.progress, false);
    ASSERT_TRUE(IsFrameIntact(image));
    const int inner = c.filledRight - 1;
    // The filled part holds only hatch lines and the parent's colour behind them.
    EXPECT_EQ(CountInColumns(image, 1, c.filledRight, kBack), 0);
    if (inner > 0) {
        EXPECT_GT(CountInColumns(image, 1, c.filledRight, kFore), 0);
        EXPECT_EQ(CountInColumns(image, 1, c.filledRight, kFore) +
                      CountInColumns(image, 1, c.filledRight, kParent),
                  inner * 18);
    }
    // The empty part is plain background.
    const int empty = c.width - 1 - c.filledRight;
    EXPECT_EQ(CountInColumns(image, c.filledRight, c.width - 1, kBack), empty * 18);
}

INSTANTIATE_TEST_SUITE_P(Values, GaugeFill,
                         testing::Values(FillCase{102, 0, 1}, FillCase{102, 100, 101}, FillCase{102, 50, 51},
                                         FillCase{53, 50, 26}, FillCase{102, 65535, 1},
                                         // above 100 the bar stops at the frame
                                         FillCase{102, 250, 101}),
                         [](const testing::TestParamInfo<FillCase>& info) {
                             return "w" + std::to_string(info.param.width) + "_p" +
                                    std::to_string(info.param.progress);
                         });

TEST(Gauge, TextIsTheSignedLow16BitsCutToFiveCharacters) {
    EXPECT_EQ(TQueltGauge::ProgressText(0), "0%");
    EXPECT_EQ(TQueltGauge::ProgressText(100), "100%");
    EXPECT_EQ(TQueltGauge::ProgressText(65535), "-1%");
    EXPECT_EQ(TQueltGauge::ProgressText(0x10000 + 42), "42%");
    EXPECT_EQ(TQueltGauge::ProgressText(-32768), "-3276");
}

TEST(Gauge, TextIsDrawnCentredOnlyWhenShown) {
    const QImage withText = Render(102, 20, 0, true);
    const QImage without = Render(102, 20, 0, false);
    ASSERT_TRUE(IsFrameIntact(withText));
    // Black text pixels sit in the middle, none at the sides.
    EXPECT_GT(CountInColumns(withText, 30, 72, Qt::black), 0);
    EXPECT_EQ(CountInColumns(withText, 1, 30, Qt::black), 0);
    EXPECT_EQ(CountInColumns(without, 1, 101, Qt::black), 0);
    EXPECT_EQ(CountInColumns(without, 1, 101, kBack), 100 * 18);
}

// In either theme the empty part is the base colour and frame and text the text
// colour, so the percentage stands out (a white bar under light text did not).
TEST(Gauge, ColoursComeFromThePaletteInLightAndDarkThemes) {
    for (const Theme& theme : {kLight, kDark}) {
        const QImage image = Render(102, 20, 30, true, theme);
        EXPECT_TRUE(IsFrameIntact(image, theme.text));
        EXPECT_GT(CountInColumns(image, 40, 90, theme.base), 0);
        EXPECT_GT(CountNearer(image, 35, 67, theme.text, theme.base), 0) << "no percentage text";
        if (theme.base != Qt::white) {
            EXPECT_EQ(CountInColumns(image, 1, 101, Qt::white), 0) << "white in a dark theme";
        }
    }
    // A colour set by a form wins; an invalid one gives the palette's back.
    TQueltGauge gauge;
    gauge.SetBackColor(Qt::yellow);
    EXPECT_EQ(gauge.BackColor(), QColor(Qt::yellow));
    gauge.SetBackColor(QColor());
    EXPECT_EQ(gauge.BackColor(), gauge.palette().color(QPalette::Base));
}

TEST(Gauge, MinusOneShowsNoFillButItsText) {
    const QImage image = Render(102, 20, 65535, true);
    ASSERT_TRUE(IsFrameIntact(image));
    EXPECT_EQ(CountInColumns(image, 1, 101, kFore), 0);
    EXPECT_GT(CountInColumns(image, 1, 101, Qt::black), 0);
}

class CountingGauge : public TQueltGauge {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        TQueltGauge::paintEvent(e);
    }
};

TEST(Gauge, NewProgressPaintsAtOnceAndAnEqualValueNotAtAll) {
    CountingGauge gauge;
    gauge.resize(102, 20);
    gauge.show();
    QCoreApplication::processEvents();
    const int before = gauge.paints;
    gauge.SetProgress(40);
    EXPECT_EQ(gauge.paints, before + 1);  // no event loop turn needed
    gauge.SetProgress(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(gauge.paints, before + 1);
    EXPECT_EQ(gauge.Progress(), 40);
}

TEST(Gauge, DefaultsAndMissingGauge) {
    TQueltGauge gauge;
    EXPECT_EQ(gauge.width(), 100);
    EXPECT_EQ(gauge.height(), 100);
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_TRUE(gauge.ShowText());
    EXPECT_EQ(gauge.ForeColor(), QColor(0, 0, 255));
    EXPECT_EQ(gauge.BackColor(), gauge.palette().color(QPalette::Base));
    SetGaugeProgress(nullptr, 50);  // a form without a gauge
    SetGaugeProgress(&gauge, 50);
    EXPECT_EQ(gauge.Progress(), 50);
}

}  // namespace
