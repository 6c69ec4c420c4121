#include "TMdiChildListFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMdiChildListFrm::TMdiChildListFrm(const QStringList& captions, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("List Of Opened Files"));
    // No close box: a line has to be chosen (Escape still leaves without one).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(captions);
    ListBox1->setCurrentRow(0);
    auto* ok = new QPushButton(QStringLiteral("&Ok"));
    ok->setDefault(true);
    auto okClick = [this] {
        if (ListBox1->currentRow() >= 0) done(ListBox1->currentRow() + 1);
    };
    connect(ok, &QPushButton::clicked, this, okClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, okClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What file should I add these file to :")));
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(391, 189);
}
