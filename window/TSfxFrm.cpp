#include "TSfxFrm.h"

#include "DialogButtons.h"
#include "DialogCentring.h"
#include "sfx/program_sizes.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSfxFrm::TSfxFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Make SFX File"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto radio = [](const QString& text, const char* name) {
        auto* b = new QRadioButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    full = radio(QString(), "full");
    junior = radio(QString(), "junior");
    junior->setChecked(true);
    windows = radio(QStringLiteral("&Windows program"), "windows");
    linuxProgram = radio(QStringLiteral("&Linux program"), "linux");
    // Made on Linux, most likely for Linux.
    linuxProgram->setChecked(true);
    ShowSizes();
    connect(linuxProgram, &QRadioButton::toggled, this, &TSfxFrm::ShowSizes);
    // Two independent choices: the kind of extractor and the system it runs on.
    auto* kind = new QButtonGroup(this);
    kind->addButton(full);
    kind->addButton(junior);
    auto* system = new QButtonGroup(this);
    system->addButton(windows);
    system->addButton(linuxProgram);

    const DialogButtons buttons = MakeOkCancelButtons(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;

    auto* systemBox = new QGroupBox(QStringLiteral("Program for"));
    auto* systemLayout = new QHBoxLayout(systemBox);
    systemLayout->addWidget(windows);
    systemLayout->addWidget(linuxProgram);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(full);
    layout->addWidget(junior);
    layout->addWidget(systemBox);
    layout->addLayout(buttons.row);
}

// The size of each program for the chosen system, as built with this program
// (in KiB, rounded up; none when that program was not built).
void TSfxFrm::ShowSizes() {
    const bool onLinux = linuxProgram->isChecked();
    auto sized = [](const QString& text, long long bytes) {
        return bytes > 0 ? text + QStringLiteral(" (%1Ko)").arg((bytes + 1023) / 1024) : text;
    };
    full->setText(sized(QStringLiteral("Full Featured SFX"),
                        onLinux ? sfx_programs::kFullLinuxBytes : sfx_programs::kFullWindowsBytes));
    junior->setText(sized(QStringLiteral("Junior SFX"),
                          onLinux ? sfx_programs::kJuniorLinuxBytes : sfx_programs::kJuniorWindowsBytes));
}

bool TSfxFrm::Junior() const { return junior->isChecked(); }

bool TSfxFrm::LinuxProgram() const { return linuxProgram->isChecked(); }

void TSfxFrm::showEvent(QShowEvent* event) {
    setFixedSize(sizeHint().expandedTo(QSize(268, 127)));
    CenterOnParent(this, parentWidget());
    QDialog::showEvent(event);
}
