#include "TChooseDirFrm.h"

#include "TdirOutline.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TChooseDirFrm::TChooseDirFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose Directory"));
    dirOutline1 = new TdirOutline;
    dirOutline1->setObjectName(QStringLiteral("dirOutline1"));
    dirOutline1->SetItemHeight(16);
    dirOutline1->SetShowFiles(false);
    auto* ok = new QPushButton(QStringLiteral("&Ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dirOutline1, 1);
    layout->addLayout(buttons);
    resize(320, 360);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString ChooseDirectory(QWidget* parent, const QString& current) {
    TChooseDirFrm dialog(parent);
    dialog.dirOutline1->OpenPath(current);
    if (dialog.exec() != 1) return current;
    return dialog.dirOutline1->SelectedDirectory();
}
