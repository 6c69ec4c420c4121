// The ANSI graphics viewer: plays a text with ANSI escape sequences onto the
// simulated 80 x 25 screen, a few bytes at a time with the event loop running
// in between, so that pictures drawn as animations move. Cancel, Pause/Resume,
// Replay and Close drive the playback; the picture lives in a back-buffer image,
// so a repaint shows it again without playing anything.
#pragma once

#include "AnsiCanvas.h"
#include "AnsiParser.h"
#include "AnsiScreen.h"
#include "platform/winmsg.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QString>
#include <QTimer>

class QPushButton;

class TAnsiClrFrm : public QDialog {
    Q_OBJECT
public:
    // The pace of playback: this many bytes every step, a step every few milliseconds
    // (about 8000 bytes a second, the speed such pictures were drawn at).
    static constexpr int kDefaultBytesPerStep = 120;
    static constexpr int kStepMilliseconds = 15;
    // The form's own message, the first of the user base (a queued call here).
    static constexpr platform::UINT kStartPlaybackMessage = WM_USER + 1;

    explicit TAnsiClrFrm(QWidget* parent = nullptr);
    ~TAnsiClrFrm() override;

    // Set by the window before the form is shown: the file to play, or a text
    // to play instead (up to its first zero byte; empty for none), and whether
    // the first playback has been started.
    QString FileName;
    QByteArray DataHandle;
    bool Started = false;
    int BytesPerStep = kDefaultBytesPerStep;

    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;  // Cancel
    QPushButton* BtnPause = nullptr;
    QPushButton* BtnReplay = nullptr;
    QPushButton* BtnClose = nullptr;

    bool Playing() const { return playing_; }
    bool Paused() const { return paused_; }
    bool Cancelled() const { return cancelled_; }
    const AnsiScreen& Screen() const { return screen_; }
    const QImage& ScreenImage() const { return canvas_.Image(); }
    int CellWidth() const { return canvas_.CellWidth(); }
    int CellHeight() const { return canvas_.CellHeight(); }

public slots:
    // The first playback, of the text when there is one, else of the file: the
    // answer to kStartPlaybackMessage, which showing the form posts.
    void StartPlaybackMessage();
    void Button1Click();
    void BtnPauseClick();
    void BtnReplayClick();
    void BtnCloseClick();

signals:
    // A playback has ended, played through or cancelled.
    void PlaybackFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void done(int result) override;

private:
    void Play(bool fromData);
    void Step();
    void Finish();
    void Stop();

    AnsiScreen screen_;
    AnsiParser parser_{screen_};
    AnsiCanvas canvas_{screen_};
    QTimer pacing_;
    QFile file_;
    QByteArray data_;
    qsizetype dataAt_ = 0;
    bool fromData_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool cancelled_ = false;
};
