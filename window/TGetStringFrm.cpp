#include "TGetStringFrm.h"

#include "DialogCentring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGetStringFrm::TGetStringFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Enter Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("&Ok"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"));
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void TGetStringFrm::showEvent(QShowEvent* event) {
    // At least the design size, more when the prompt or the desktop's font needs
    // it; a fixed border, centred over the frame.
    setFixedSize(sizeHint().expandedTo(QSize(300, 101)));
    CenterOnParent(this, parentWidget());
    QDialog::showEvent(event);
}

std::optional<QString> GetString(QWidget* parent, const QString& prompt, const QString& initial) {
    TGetStringFrm dialog(parent);
    dialog.Label1->setText(prompt);
    dialog.Edit1->setText(initial);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Edit1->text();
}
