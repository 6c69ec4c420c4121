#include "TFilePropFrm.h"

#include "DialogButtons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr std::uint16_t kArchive = 0x20, kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04;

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
    const DialogButtons row = MakeOkCancelButtons(this, "Button3", "Button2");
    Button3 = row.ok;
    Button2 = row.cancel;

    auto* boxes = new QVBoxLayout;
    for (QCheckBox* b : {FaArc, FaRdOnly, FaHid, FaSys}) boxes->addWidget(b);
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

void TFilePropFrm::Button3Click() {
    Attr = static_cast<std::uint16_t>((FaArc->isChecked() ? kArchive : 0) | (FaRdOnly->isChecked() ? kReadOnly : 0) |
                                      (FaHid->isChecked() ? kHidden : 0) | (FaSys->isChecked() ? kSystem : 0));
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
