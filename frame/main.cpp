// Program start: one running instance per user; a later start hands its first
// argument to the running one and ends.
#include "DiskettePrompt.h"
#include "IniSettings.h"
#include "MessageBoxes.h"
#include "SingleInstance.h"
#include "TFormatDisk.h"
#include "TMainForm.h"
#include "TPasswordDlg.h"
#include "TZipFileEngine.h"
#include "YieldMessages.h"

#include "platform/diskette_drives.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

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
    // The engine's questions become real dialogs; its yields keep the windows alive.
    InstallQtMessageBoxes();
    InstallQtPasswordPrompt();
    InstallQtDiskettePrompt();
    InstallQtFormatter();
    InstallQtYield();
    InstallZipFileEngine();
    const std::string iniPath = platform::IniFileLocation(platform::ProgramPath());
    InstallIniSettings(iniPath);
    // The diskette drives a: and b: of the same settings file, before any
    // window lists drives or opens an archive on one.
    std::vector<std::string> driveErrors;
    platform::InstallDisketteDrivesFrom(iniPath, &driveErrors);
    for (const std::string& error : driveErrors) std::fprintf(stderr, "tarvo: [Drives] %s\n", error.c_str());
    TMainForm form;
    QObject::connect(&instance, &SingleInstance::HandOver, &form, &TMainForm::HandOver);
    form.SetStartupArchives(arguments);
    form.show();
    return app.exec();
}
