#include "TFileCopyFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFileCopyFrm::TFileCopyFrm(QWidget* parent)
    : TAddDialog({QStringLiteral("Only update files in archive with newer files"),
                  QStringLiteral("Store full pathname in zip file"), QStringLiteral("Format diskettes"),
                  QStringLiteral("Password used to encrypt zip file")},
                 parent) {
    setWindowTitle(QStringLiteral("Add File To Zip"));
    designSize_ = QSize(269, 219);
    CtrlFullPath->setChecked(true);
    Label2 = new QLabel(QStringLiteral("Files from path :"));
    Label2->setObjectName(QStringLiteral("Label2"));

    auto* options = new QVBoxLayout;
    options->addWidget(CtrlFullPath);
    options->addWidget(CtrlLinks);
    options->addWidget(CtrlSpan);
    options->addWidget(CtrlFormat);
    options->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(options);
    middle->addWidget(ActionGroup);


    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Panel1);
    layout->addLayout(middle);
    AddClosingRows(layout);
}
