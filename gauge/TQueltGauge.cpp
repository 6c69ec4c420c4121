#include "TQueltGauge.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

TQueltGauge::TQueltGauge(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
    // Every pixel is painted (frame, filled and empty parts), so a repaint at each
    // percent redraws the gauge alone, not the panels behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQueltGauge::SetProgress(int value) {
    if (value == progress_) return;
    progress_ = value;
    repaint();
}

void TQueltGauge::SetForeColor(const QColor& color) {
    if (color == foreColor_) return;
    foreColor_ = color;
    update();
}

void TQueltGauge::SetBackColor(const QColor& color) {
    if (color == backColor_) return;
    backColor_ = color;
    update();
}

QColor TQueltGauge::BackColor() const {
    return backColor_.isValid() ? backColor_ : palette().color(QPalette::Base);
}

QColor TQueltGauge::TextColor() const { return palette().color(QPalette::Text); }

void TQueltGauge::SetShowText(bool on) {
    if (on == showText_) return;
    showText_ = on;
    update();
}

QString TQueltGauge::ProgressText(int progress) {
    const auto p = static_cast<int16_t>(static_cast<uint16_t>(progress));
    return (QString::number(p) + QLatin1Char('%')).left(5);
}

int TQueltGauge::FilledRight(int width, int progress) {
    const auto p = static_cast<int16_t>(static_cast<uint16_t>(progress));
    const int right = (width - 2) * p / 100 + 1;
    // A value outside 0..100 must neither paint over the frame nor wipe its left edge.
    return std::clamp(right, 1, std::max(1, width - 1));
}

void TQueltGauge::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font());

    // Behind the hatch lines the parent's colour shows, as behind any unfilled pixel.
    const QColor parentColor = palette().color(QPalette::Window);

    painter.setPen(QPen(TextColor(), 1));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, 0, h - 1);
    painter.drawLine(0, h - 1, 0, 0);

    const int right = FilledRight(w, progress_);
    const QRect filled(QPoint(1, 1), QPoint(right - 1, h - 2));
    if (right > 1 && h > 2) {
        painter.fillRect(filled, parentColor);
        painter.fillRect(filled, QBrush(foreColor_, Qt::VerPattern));
        painter.setPen(QPen(foreColor_, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(filled.topLeft(), filled.size() - QSize(1, 1)));
    }
    if (right < w - 1 && h > 2) painter.fillRect(QRect(QPoint(right, 1), QPoint(w - 2, h - 2)), BackColor());

    if (showText_) {
        const QString text = ProgressText(progress_);
        const QFontMetrics metrics(font());
        const int y = (h - metrics.height()) / 2;
        const int x = (w - metrics.horizontalAdvance(text)) / 2;
        painter.setPen(TextColor());
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
}
