#include "TFilePropFrm.h"

#include "DialogButtons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr std::uint16_t kArchive = 0x20, kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04;
constexpr std::uint16_t kWriteBits = 0222;
constexpr std::uint16_t kOwnerWrite = 0200;
constexpr std::uint16_t kTypeMask = 0170000, kLinkType = 0120000;

std::uint16_t BitOf(int k) { return static_cast<std::uint16_t>(0400 >> k); }

}  // namespace

std::uint16_t ChosenAttributes(std::uint16_t before, std::uint16_t chosen) {
    return static_cast<std::uint16_t>((before & ~TFilePropFrm::kShownBits) | (chosen & TFilePropFrm::kShownBits));
}

TFilePropFrm::TFilePropFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File Attributes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto box = [](const QString& text, const char* name) {
        auto* b = new QCheckBox(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    FaArc = box(QStringLiteral("Archive"), "FaArc");
    FaRdOnly = box(QStringLiteral("ReadOnly"), "FaRdOnly");
    FaHid = box(QStringLiteral("Hidden"), "FaHid");
    FaSys = box(QStringLiteral("System"), "FaSys");
    connect(FaRdOnly, &QCheckBox::toggled, this, &TFilePropFrm::FaRdOnlyClick);
    const DialogButtons row = MakeOkCancelButtons(this, "Button3", "Button2");
    Button3 = row.ok;
    Button2 = row.cancel;

    // Rows owner, group, others; columns read, write, execute.
    PermissionGroup = new QGroupBox(QStringLiteral("Permissions"));
    PermissionGroup->setObjectName(QStringLiteral("PermissionGroup"));
    auto* grid = new QGridLayout(PermissionGroup);
    const QString who[3] = {QStringLiteral("Owner"), QStringLiteral("Group"), QStringLiteral("Others")};
    const QString what[3] = {QStringLiteral("Read"), QStringLiteral("Write"), QStringLiteral("Execute")};
    for (int column = 0; column < 3; ++column)
        grid->addWidget(new QLabel(what[column]), 0, column + 1, Qt::AlignHCenter);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(who[row]), row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            const int k = row * 3 + column;
            Perm[k] = new QCheckBox;
            Perm[k]->setObjectName(who[row] + what[column]);
            Perm[k]->setAccessibleName(who[row] + QLatin1Char(' ') + what[column].toLower());
            Perm[k]->setToolTip(Perm[k]->accessibleName());
            grid->addWidget(Perm[k], row + 1, column + 1, Qt::AlignHCenter);
        }
    }
    PermissionGroup->hide();

    auto* boxes = new QVBoxLayout;
    for (QCheckBox* b : {FaArc, FaRdOnly, FaHid, FaSys}) boxes->addWidget(b);
    boxes->addWidget(PermissionGroup);
    boxes->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);
}

void TFilePropFrm::SetAttr(std::uint16_t attr) {
    Attr = attr;
    FaArc->setChecked(attr & kArchive);
    FaRdOnly->setChecked(attr & kReadOnly);
    FaHid->setChecked(attr & kHidden);
    FaSys->setChecked(attr & kSystem);
}

void TFilePropFrm::SetMode(std::optional<std::uint16_t> mode) {
    PermissionGroup->setVisible(mode.has_value());
    if (!mode) return;
    Permissions = *mode & 0777;
    for (int k = 0; k < 9; ++k) Perm[k]->setChecked(*mode & BitOf(k));
    PermissionGroup->setEnabled((*mode & kTypeMask) != kLinkType);
}

bool TFilePropFrm::PermissionsChangeable() const {
    return !PermissionGroup->isHidden() && PermissionGroup->isEnabled();
}

void TFilePropFrm::FaRdOnlyClick() {
    if (!PermissionsChangeable()) return;
    for (int k = 0; k < 9; ++k)
        if (BitOf(k) & (FaRdOnly->isChecked() ? kWriteBits : kOwnerWrite)) Perm[k]->setChecked(!FaRdOnly->isChecked());
}

void TFilePropFrm::Button3Click() {
    Attr = static_cast<std::uint16_t>((FaArc->isChecked() ? kArchive : 0) | (FaRdOnly->isChecked() ? kReadOnly : 0) |
                                      (FaHid->isChecked() ? kHidden : 0) | (FaSys->isChecked() ? kSystem : 0));
    if (!PermissionsChangeable()) return;
    Permissions = 0;
    for (int k = 0; k < 9; ++k)
        if (Perm[k]->isChecked()) Permissions |= BitOf(k);
}

void TFilePropFrm::accept() {
    Button3Click();
    QDialog::accept();
}

void TFilePropFrm::showEvent(QShowEvent* event) {
    setFixedSize(sizeHint().expandedTo(QSize(203, 111)));
    // Centred on the screen, not over the frame.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
