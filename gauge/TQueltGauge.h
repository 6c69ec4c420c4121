// A horizontal percentage bar: framed, hatched filled part, plain empty part and an
// optional centred "N%" text. Frame, empty part and text take the palette's text
// and base colours unless a back colour is set, so light and dark themes both read.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TQueltGauge : public QWidget {
    Q_OBJECT
public:
    explicit TQueltGauge(QWidget* parent = nullptr);

    int Progress() const { return progress_; }
    // Paints at once, so progress shows during long synchronous work.
    void SetProgress(int value);

    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);
    // The colour of the empty part: the one set, else the palette's base colour.
    QColor BackColor() const;
    // An invalid colour goes back to the palette's.
    void SetBackColor(const QColor& color);
    // Frame and percentage text: the palette's text colour.
    QColor TextColor() const;
    bool ShowText() const { return showText_; }
    void SetShowText(bool on);

    // The text shown for a progress value: its low 16 bits as a signed number,
    // followed by "%", cut to 5 characters.
    static QString ProgressText(int progress);
    // Right edge (exclusive) of the filled part for a control of the given width.
    static int FilledRight(int width, int progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
    QColor foreColor_{0, 0, 255};
    QColor backColor_;  // invalid: the palette's base colour
    bool showText_ = true;
};

// Callers may hold no gauge (a form without one): then nothing happens.
inline void SetGaugeProgress(TQueltGauge* gauge, int value) {
    if (gauge) gauge->SetProgress(value);
}
