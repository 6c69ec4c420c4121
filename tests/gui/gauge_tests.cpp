#include "TQueltGauge.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QColor kFore(0, 0, 255);
const QColor kBack(Qt::white);
const QColor kParent(200, 200, 200);

// Renders a gauge of the given size onto a plain image.
QImage Render(int width, int height, int progress, bool showText) {
    TQueltGauge gauge;
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::Window, kParent);
    palette.setColor(QPalette::WindowText, Qt::black);
    gauge.setPalette(palette);
    gauge.resize(width, height);
    gauge.SetShowText(showText);
    gauge.SetProgress(progress);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    gauge.render(&image);
    return image;
}

bool IsFrameIntact(const QImage& image) {
    const int w = image.width(), h = image.height();
    for (int x = 0; x < w; ++x)
        if (image.pixelColor(x, 0) != Qt::black || image.pixelColor(x, h - 1) != Qt::black) return false;
    for (int y = 0; y < h; ++y)
        if (image.pixelColor(0, y) != Qt::black || image.pixelColor(w - 1, y) != Qt::black) return false;
    return true;
}

int CountInColumns(const QImage& image, int x0, int x1, const QColor& color) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (image.pixelColor(x, y) == color) ++n;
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
    EXPECT_EQ(gauge.BackColor(), QColor(Qt::white));
    SetGaugeProgress(nullptr, 50);  // a form without a gauge
    SetGaugeProgress(&gauge, 50);
    EXPECT_EQ(gauge.Progress(), 50);
}

}  // namespace
