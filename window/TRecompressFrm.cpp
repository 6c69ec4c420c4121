#include "TRecompressFrm.h"

#include "DialogButtons.h"
#include "DialogCentring.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TRecompressFrm::TRecompressFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Recompression"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto radio = [](const QString& text, const char* name, const QString& hint) {
        auto* b = new QRadioButton(text);
        b->setObjectName(QLatin1String(name));
        b->setStatusTip(hint);
        b->setToolTip(hint);
        return b;
    };
    low = radio(QStringLiteral("&Low compression"), "low", QStringLiteral("Lowest compression (Super Fast)"));
    med = radio(QStringLiteral("&Medium compression"), "med", QStringLiteral("Medium compression (Fast)"));
    high = radio(QStringLiteral("&High compression"), "high", QStringLiteral("High compression (Normal)"));
    extra = radio(QStringLiteral("&Extra compression"), "extra", QStringLiteral("Extra compression (Slow)"));
    extra->setChecked(true);

    // Passwords are typed unseen, like every other password of the program.
    auto password = [](const char* name, const QString& hint) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStatusTip(hint);
        e->setToolTip(hint);
        return e;
    };
    Edit1 = password("Edit1", QStringLiteral("Current password for the file"));
    Edit2 = password("Edit2", QStringLiteral("New password for the file"));

    const DialogButtons buttons = MakeOkCancelButtons(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;

    auto* levels = new QGridLayout;
    levels->addWidget(low, 0, 0);
    levels->addWidget(med, 1, 0);
    levels->addWidget(high, 0, 1);
    levels->addWidget(extra, 1, 1);
    auto* passwords = new QGridLayout;
    passwords->addWidget(new QLabel(QStringLiteral("Old password : ")), 0, 0);
    passwords->addWidget(Edit1, 0, 1);
    passwords->addWidget(new QLabel(QStringLiteral("New password : ")), 1, 0);
    passwords->addWidget(Edit2, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Recompress parameters :")));
    layout->addLayout(levels);
    layout->addLayout(passwords);
    layout->addLayout(buttons.row);
}

void TRecompressFrm::SetLevel(int level) {
    switch (level) {
        case 1: low->setChecked(true); break;
        case 3: med->setChecked(true); break;
        case 6: high->setChecked(true); break;
        default: extra->setChecked(true); break;
    }
}

int TRecompressFrm::Level() const {
    if (low->isChecked()) return 1;
    if (med->isChecked()) return 3;
    if (high->isChecked()) return 6;
    return 9;
}

void TRecompressFrm::showEvent(QShowEvent* event) {
    setFixedSize(sizeHint().expandedTo(QSize(326, 180)));
    CenterOnParent(this, parentWidget());
    QDialog::showEvent(event);
}
