// Program start: one running instance per user; a later start hands its first
// argument to the running one and ends.
#include "MessageBoxes.h"
#include "SingleInstance.h"
#include "TMainForm.h"

#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvo"));
    QApplication::setDesktopFileName(QStringLiteral("tarvo"));

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance;
    switch (instance.Start(arguments.value(0))) {
        case SingleInstance::Role::HandedOver:
            return 0;
        case SingleInstance::Role::NotFound:
            InstallQtMessageBoxes();
            MessageBox(nullptr, "Tarvo 1.8 not found !", kProgramCaption, MB_OK);
            return 1;
        case SingleInstance::Role::First:
            break;
    }
    InstallQtMessageBoxes();
    TMainForm form;
    QObject::connect(&instance, &SingleInstance::HandOver, &form, &TMainForm::HandOver);
    form.SetStartupArchives(arguments);
    form.show();
    return app.exec();
}
