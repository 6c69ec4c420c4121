#include "TDoneEditingFrm.h"

#include "DialogCentring.h"
#include "MessageBoxes.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TDoneEditingFrm::TDoneEditingFrm(QWidget* parent, const QString& fileName, bool writesBack) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    setModal(false);
    QString text = QStringLiteral("%1 is open in another program.\n\nPress Done when you have finished with it").arg(fileName);
    text += writesBack ? QStringLiteral(": a changed file is then written back into the archive.") : QStringLiteral(".");
    Label1 = new QLabel(text);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    DoneButton = new QPushButton(QStringLiteral("&Done"));
    DoneButton->setDefault(true);
    connect(DoneButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DoneButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
}

void WaitUntilDoneEditing(QWidget* parent, const QString& fileName, bool writesBack, const std::function<bool()>& stop) {
    TDoneEditingFrm prompt(parent, fileName, writesBack);
    QEventLoop loop;
    QObject::connect(&prompt, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop && stop()) loop.quit();
    });
    prompt.adjustSize();
    CenterOnParent(&prompt, parent);
    prompt.show();
    poll.start();
    loop.exec();
}
