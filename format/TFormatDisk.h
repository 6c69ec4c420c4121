// The diskette formatter dialog: the diskette drives of the [Drives] section,
// the sizes the chosen drive can take, quick or full format, and the format
// engine's status texts and percentages (messages 1124 and 1125) in a status
// panel and a gauge. Cancel stops a full format between two tracks.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TQueltGauge;

namespace format {
class DisketteSectorServices;
class Tdiskette;
}  // namespace format
namespace platform {
class DisketteProvider;
}

class TFormatDisk : public QDialog {
    Q_OBJECT
public:
    explicit TFormatDisk(QWidget* parent = nullptr);
    ~TFormatDisk() override;

    // Chooses a drive as the spanning code does before it sets a label; false
    // when the drive is not in the list.
    bool SelectDrive(char letter);
    format::Tdiskette* Disk() const { return disk_.get(); }
    unsigned SizeCode() const { return sizeCode_; }
    // True once a format succeeded (the dialog then closed by itself).
    bool Formatted() const { return formatted_; }
    bool Formatting() const { return formatting_; }

    void drivesClick();
    void CtrlSizesChange();
    void CtrlFormatClick();
    void CtrlExitClick();

    QComboBox* CtrlSizes = nullptr;
    QComboBox* drives = nullptr;
    QRadioButton* CtrlQuick = nullptr;
    QRadioButton* CtrlFull = nullptr;
    QLabel* Status = nullptr;
    TQueltGauge* QueltGauge1 = nullptr;
    QPushButton* CtrlFormat = nullptr;
    QPushButton* CtrlExit = nullptr;

    // The text shown when no diskette drive is configured.
    static QString NoDriveText(const QString& settingsFile);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ProgressWindow;
    void ShowStatus(const QString& text);
    void ShowProgress(int percent);
    void SetIdle(bool idle);

    std::shared_ptr<platform::DisketteProvider> provider_;
    std::unique_ptr<format::DisketteSectorServices> services_;
    std::unique_ptr<ProgressWindow> window_;
    std::unique_ptr<format::Tdiskette> disk_;
    unsigned sizeCode_ = 0;
    bool formatted_ = false;
    bool formatting_ = false;
};

// Shows the formatter over `parent`, with a drive chosen and a label set when
// given (the status panel names it until the format starts: the diskette of
// a set being written); true when it formatted.
bool ShowFormatter(QWidget* parent, char drive = 0, const std::string& label = {});
// Makes the spanning code's formatter hook show this dialog.
void InstallQtFormatter();
