#include "TAnsiClrFrm.h"

#include "platform/msgbox.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelHeight = 37;

QPushButton* Button(QWidget* parent, QHBoxLayout* row, const QString& text, const QString& hint) {
    auto* button = new QPushButton(text, parent);
    button->setStatusTip(hint);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

TAnsiClrFrm::TAnsiClrFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ANSI Graphics viewer"));
    setFont(AnsiCanvas::ScreenFont());

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);
    Panel1->setAutoFillBackground(true);
    Panel1->setFont(QApplication::font());
    auto* panel2 = new QFrame(Panel1);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel2->setFixedSize(389, 33);
    Panel2 = panel2;
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(3, 2, 3, 2);
    buttons->setSpacing(4);
    Button1 = Button(Panel2, buttons, QStringLiteral("&Cancel"), QStringLiteral("Cancel ANSI animation"));
    BtnPause = Button(Panel2, buttons, QStringLiteral("&Pause"), QStringLiteral("Pause ANSI animation"));
    BtnReplay = Button(Panel2, buttons, QStringLiteral("&Replay"), QStringLiteral("Replay animation"));
    BtnClose = Button(Panel2, buttons, QStringLiteral("&Close"), QStringLiteral("Close"));
    Button1->setObjectName(QStringLiteral("Button1"));
    BtnPause->setObjectName(QStringLiteral("BtnPause"));
    BtnReplay->setObjectName(QStringLiteral("BtnReplay"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnReplay->setEnabled(false);
    BtnClose->setEnabled(false);
    BtnPause->setFocus();
    auto* centred = new QHBoxLayout(Panel1);
    centred->setContentsMargins(0, 2, 0, 2);
    centred->addStretch(1);
    centred->addWidget(Panel2);
    centred->addStretch(1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addSpacing(canvas_.ScreenHeight());
    form->addWidget(Panel1);
    setFixedSize(canvas_.ScreenWidth(), canvas_.ScreenHeight() + kPanelHeight);

    connect(Button1, &QPushButton::clicked, this, &TAnsiClrFrm::Button1Click);
    connect(BtnPause, &QPushButton::clicked, this, &TAnsiClrFrm::BtnPauseClick);
    connect(BtnReplay, &QPushButton::clicked, this, &TAnsiClrFrm::BtnReplayClick);
    connect(BtnClose, &QPushButton::clicked, this, &TAnsiClrFrm::BtnCloseClick);

    screen_.SetObserver(&canvas_);
    canvas_.changed = [this](const QRect& area) { update(area); };
    canvas_.beep = [] { QApplication::beep(); };
    pacing_.setInterval(kStepMilliseconds);
    connect(&pacing_, &QTimer::timeout, this, &TAnsiClrFrm::Step);
}

TAnsiClrFrm::~TAnsiClrFrm() {
    pacing_.stop();
    screen_.SetObserver(nullptr);
}

void TAnsiClrFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Started) QMetaObject::invokeMethod(this, &TAnsiClrFrm::StartPlaybackMessage, Qt::QueuedConnection);
}

void TAnsiClrFrm::StartPlaybackMessage() {
    Play(!DataHandle.isEmpty());
    Started = true;
}

void TAnsiClrFrm::Play(bool fromData) {
    Stop();
    setCursor(Qt::BusyCursor);
    BtnClose->setEnabled(false);
    BtnReplay->setEnabled(false);
    BtnPause->setEnabled(true);
    update();

    // Every playback starts from the same state, so a replay draws the same picture.
    parser_.Reset();
    screen_.ResetState();
    screen_.Clear();
    fromData_ = fromData;
    if (fromData) {
        const qsizetype end = DataHandle.indexOf('\0');
        data_ = end < 0 ? DataHandle : DataHandle.left(end);
        dataAt_ = 0;
    } else {
        file_.setFileName(FileName);
        if (!file_.open(QIODevice::ReadOnly)) {
            MessageBox(nullptr, "File not found !", "ANSI Graphics Viewer Error", MB_OK | MB_ICONSTOP);
            Finish();
            reject();
            return;
        }
    }
    playing_ = true;
    pacing_.start();
}

void TAnsiClrFrm::Step() {
    if (!playing_ || paused_) return;
    QByteArray piece;
    if (fromData_) {
        piece = data_.mid(dataAt_, BytesPerStep);
        dataAt_ += piece.size();
    } else {
        piece = file_.read(BytesPerStep);
    }
    for (char c : std::as_const(piece)) {
        if (cancelled_) break;
        parser_.Process(static_cast<std::uint8_t>(c));
    }
    if (cancelled_ || piece.isEmpty() || (fromData_ && dataAt_ >= data_.size()) || (!fromData_ && file_.atEnd()))
        Finish();
}

void TAnsiClrFrm::Stop() {
    pacing_.stop();
    if (file_.isOpen()) file_.close();
    playing_ = false;
}

void TAnsiClrFrm::Finish() {
    const bool wasPlaying = playing_;
    Stop();
    paused_ = false;
    BtnPause->setText(QStringLiteral("&Pause"));
    BtnClose->setEnabled(true);
    BtnReplay->setEnabled(true);
    BtnPause->setEnabled(false);
    // The focus left with the disabled Pause button goes to Close.
    const QWidget* focus = focusWidget();
    if (!focus || !focus->isEnabled() || focus == BtnPause) BtnClose->setFocus();
    unsetCursor();
    if (wasPlaying) emit PlaybackFinished();
}

void TAnsiClrFrm::Button1Click() {
    cancelled_ = true;
    if (playing_) Finish();
}

void TAnsiClrFrm::BtnPauseClick() {
    paused_ = !paused_;
    BtnPause->setText(paused_ ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
}

void TAnsiClrFrm::BtnReplayClick() {
    cancelled_ = false;
    if (!DataHandle.isEmpty()) Play(true);
    else if (!FileName.isEmpty()) Play(false);
}

void TAnsiClrFrm::BtnCloseClick() { close(); }

void TAnsiClrFrm::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage(QPoint(0, 0), canvas_.Image());
    QDialog::paintEvent(event);
}

// However the form closes (Esc, Close, the window's close button), a playback in progress ends with it.
void TAnsiClrFrm::done(int result) {
    Stop();
    QDialog::done(result);
}
