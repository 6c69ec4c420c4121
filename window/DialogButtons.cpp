#include "DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

DialogButtons MakeOkCancelButtons(QDialog* dialog, const char* okName, const char* cancelName) {
    DialogButtons b;
    b.ok = new QPushButton(QStringLiteral("&Ok"));
    b.ok->setObjectName(QLatin1String(okName));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("&Cancel"));
    b.cancel->setObjectName(QLatin1String(cancelName));
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    b.row = new QHBoxLayout;
    b.row->addStretch(1);
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    b.row->addStretch(1);
    return b;
}
