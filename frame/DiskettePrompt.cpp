#include "DiskettePrompt.h"

#include "platform/prompts.h"

#include <QApplication>
#include <QMessageBox>

void InstallQtDiskettePrompt() {
    platform::SetDisketteHook([](const platform::DisketteRequest& request) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(request.caption));
        QString text = QString::fromStdString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text += QStringLiteral("\n\nDrive %1:").arg(QLatin1Char(request.drive));
        box.setText(text);
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    });
}
