#include "TFormatDisk.h"

#include "TQueltGauge.h"

#include "format/diskette.h"
#include "format/drive_units.h"
#include "format/format_consent.h"
#include "format/sector_services.h"
#include "platform/diskette_provider.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// The format engine reports to a window; this one hands its messages to the dialog.
class TFormatDisk::ProgressWindow final : public platform::MessageWindow {
public:
    explicit ProgressWindow(TFormatDisk& dialog) : dialog_(dialog) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override {
        if (msg == format::UM_FORMAT_STATUS && lParam)
            dialog_.ShowStatus(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
        else if (msg == format::UM_FORMAT_PROGRESS)
            dialog_.ShowProgress(static_cast<int>(wParam));
        return 0;
    }

private:
    TFormatDisk& dialog_;
};

QString TFormatDisk::NoDriveText(const QString& settingsFile) {
    return QStringLiteral("No diskette drive is set up. Map one in the [Drives] section of %1, "
                          "for example A=/dev/fd0, A=/path/disk.img or A=/path/disk%03d.img (a set of images).")
        .arg(settingsFile);
}

TFormatDisk::TFormatDisk(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Format Diskette"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    CtrlSizes = new QComboBox;
    CtrlSizes->setObjectName(QStringLiteral("CtrlSizes"));
    drives = new QComboBox;
    drives->setObjectName(QStringLiteral("drives"));
    CtrlQuick = new QRadioButton(QStringLiteral("&Quick format"));
    CtrlQuick->setObjectName(QStringLiteral("CtrlQuick"));
    CtrlFull = new QRadioButton(QStringLiteral("&DOS format"));
    CtrlFull->setObjectName(QStringLiteral("CtrlFull"));
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setMinimumWidth(226);
    Status->setMinimumHeight(18);
    QueltGauge1 = new TQueltGauge;
    QueltGauge1->setObjectName(QStringLiteral("QueltGauge1"));
    QueltGauge1->SetShowText(true);
    QueltGauge1->setMinimumSize(226, 20);
    CtrlFormat = new QPushButton(QStringLiteral("&Format"));
    CtrlFormat->setObjectName(QStringLiteral("CtrlFormat"));
    CtrlFormat->setDefault(true);
    CtrlExit = new QPushButton(QStringLiteral("&Exit"));
    CtrlExit->setObjectName(QStringLiteral("CtrlExit"));
    connect(drives, &QComboBox::activated, this, &TFormatDisk::drivesClick);
    connect(CtrlSizes, &QComboBox::currentIndexChanged, this, &TFormatDisk::CtrlSizesChange);
    connect(CtrlFormat, &QPushButton::clicked, this, &TFormatDisk::CtrlFormatClick);
    connect(CtrlExit, &QPushButton::clicked, this, &TFormatDisk::CtrlExitClick);

    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(CtrlSizes, 0, 0);
    grid->addWidget(drives, 0, 1);
    grid->addWidget(CtrlQuick, 1, 0);
    grid->addWidget(CtrlFull, 1, 1);
    grid->addWidget(Status, 2, 0, 1, 2);
    grid->addWidget(QueltGauge1, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CtrlFormat);
    buttons->addWidget(CtrlExit);
    grid->addLayout(buttons, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // FormCreate: the format engine over the drives of the [Drives] section.
    provider_ = platform::InstalledDiskettes();
    std::vector<std::shared_ptr<format::DriveUnit>> units;
    for (char letter : {'A', 'B'}) {
        auto* mapped = provider_ ? provider_->Drive(letter) : nullptr;
        units.push_back(mapped ? std::make_shared<format::MappedDriveUnit>(*mapped) : nullptr);
        if (mapped) drives->addItem(QStringLiteral("%1:").arg(QLatin1Char(letter)));
    }
    services_ = std::make_unique<format::DisketteSectorServices>(std::move(units));
    window_ = std::make_unique<ProgressWindow>(*this);
    disk_ = std::make_unique<format::Tdiskette>(window_.get(), *services_);

    if (drives->count() > 0) {
        drives->setCurrentIndex(0);
        drivesClick();
    } else {
        // Nothing to format: the dialog says how to set a drive up instead.
        Status->setWordWrap(true);
        Status->setMinimumWidth(320);
        Status->setText(NoDriveText(QString::fromStdString(platform::IniFileLocation(platform::ProgramPath()))));
        for (QWidget* w : {static_cast<QWidget*>(CtrlFormat), static_cast<QWidget*>(CtrlSizes),
                           static_cast<QWidget*>(drives), static_cast<QWidget*>(CtrlQuick),
                           static_cast<QWidget*>(CtrlFull)})
            w->setEnabled(false);
        CtrlExit->setDefault(true);
    }
    setFixedSize(sizeHint().expandedTo(QSize(251, 141)));
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// FormDestroy: the engine puts the system's diskette parameters back.
TFormatDisk::~TFormatDisk() = default;

bool TFormatDisk::SelectDrive(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const int index = drives->findText(QStringLiteral("%1:").arg(QLatin1Char(letter)));
    if (index < 0) return false;
    drives->setCurrentIndex(index);
    drivesClick();
    return true;
}

void TFormatDisk::drivesClick() {
    CtrlSizes->clear();
    const QString line = drives->currentText();
    if (line.isEmpty()) return;
    if (disk_->ReadBootSector(line.at(0).toLatin1())) {
        CtrlQuick->setEnabled(true);
        CtrlQuick->setChecked(true);
    } else {
        CtrlFull->setChecked(true);
        CtrlQuick->setEnabled(false);
    }
    sizeCode_ = disk_->DriveCapacity();
    QStringList sizes;
    switch (sizeCode_) {
        case 360: sizes = {QStringLiteral("360  Kb")}; break;
        case 720: sizes = {QStringLiteral("720  Kb")}; break;
        case 122: sizes = {QStringLiteral("360  Kb"), QStringLiteral("1.22 Mb")}; break;
        case 144: sizes = {QStringLiteral("720  Kb"), QStringLiteral("1.44 Mb")}; break;
        default: break;
    }
    CtrlSizes->addItems(sizes);
    if (!sizes.isEmpty()) CtrlSizes->setCurrentIndex(static_cast<int>(sizes.size()) - 1);
}

void TFormatDisk::CtrlSizesChange() {
    const QString text = CtrlSizes->currentText();
    if (text.contains(QLatin1String("360"))) sizeCode_ = 360;
    if (text.contains(QLatin1String("1.22"))) sizeCode_ = 122;
    if (text.contains(QLatin1String("720"))) sizeCode_ = 720;
    if (text.contains(QLatin1String("1.44"))) sizeCode_ = 144;
}

void TFormatDisk::SetIdle(bool idle) {
    CtrlFormat->setEnabled(idle);
    CtrlSizes->setEnabled(idle);
    drives->setEnabled(idle);
    CtrlExit->setText(idle ? QStringLiteral("&Exit") : QStringLiteral("&Cancel"));
    if (idle) CtrlExit->setEnabled(true);
}

void TFormatDisk::CtrlFormatClick() {
    if (formatting_ || drives->currentText().isEmpty()) return;
    const char letter = drives->currentText().at(0).toLatin1();
    // A diskette that holds files is formatted only once the user said so.
    // A quick format that cannot be done says why without asking anything first.
    const bool quick = CtrlQuick->isChecked();
    if ((!quick || disk_->QuickFormatPossible(sizeCode_)) && !format::ConsentToFormat(nullptr, letter)) return;
    SetIdle(false);
    formatting_ = true;
    bool ok = false;
    bool created = false;
    if (quick) {
        ok = disk_->QuickFormat(sizeCode_);
    } else {
        // An image set's diskette not made yet is made now, of the size it
        // gets, and goes again when the format fails.
        if (provider_) provider_->MakeBlankIfMissing(letter, sizeCode_, &created);
        ok = disk_->FullFormat(sizeCode_);
    }
    if (!ok && created) provider_->RemoveImage(letter);
    formatting_ = false;
    SetIdle(true);
    if (ok) {
        formatted_ = true;
        accept();
    } else if (!disk_->wasCancelled()) {
        // A cancelled format needs no message: the user stopped it.
        MessageBox(nullptr, "Could not format Drive !", format::kFormatCaption, MB_OK | MB_ICONERROR);
    }
}

void TFormatDisk::CtrlExitClick() {
    if (CtrlFormat->isEnabled() || !formatting_) {
        QDialog::reject();
        return;
    }
    disk_->RequestCancel();
    CtrlExit->setEnabled(false);
}

// Esc and the window's close button act as the Exit button: during a format they ask it to stop.
void TFormatDisk::reject() {
    if (formatting_) {
        if (CtrlExit->isEnabled()) CtrlExitClick();
        return;
    }
    QDialog::reject();
}

void TFormatDisk::closeEvent(QCloseEvent* event) {
    if (formatting_) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormatDisk::ShowStatus(const QString& text) {
    Status->setText(text);
    QApplication::processEvents();
}

void TFormatDisk::ShowProgress(int percent) {
    QueltGauge1->SetProgress(percent);
    QApplication::processEvents();
}

bool ShowFormatter(QWidget* parent, char drive, const std::string& label) {
    TFormatDisk dialog(parent);
    if (drive && !dialog.SelectDrive(drive)) return false;
    if (!label.empty()) {
        dialog.Disk()->SetVolumeLabel(label);
        dialog.Status->setText(QStringLiteral("Volume label : ") + QString::fromStdString(label));
    }
    dialog.exec();
    return dialog.Formatted();
}

void InstallQtFormatter() {
    platform::SetFormatterHook(
        [](char drive, const std::string& label) { return ShowFormatter(QApplication::activeWindow(), drive, label); });
}
