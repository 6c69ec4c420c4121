// Program start: one running instance per login session and display; a later
// start hands every archive it names to the running one and ends.
#include "ArchiveNames.h"
#include "DiskettePrompt.h"
#include "IniSettings.h"
#include "MessageBoxes.h"
#include "ProgramIcon.h"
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
#include <QDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "Usage: tarvo [ARCHIVE...]\n"
    "Opens each ARCHIVE (a ZIP file or a self-extracting archive) in a window of its own,\n"
    "in the Tarvo already running on this display when there is one.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "      --version  show the version and end\n"
    "      --         every argument after it is an archive\n"
    "\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken as well.\n"
    "Settings: $TARVO_INI, else tarvo.ini beside the program where one exists\n"
    "(a portable copy), else $XDG_CONFIG_HOME/tarvo/tarvo.ini.\n";

// --help and --version are answered before any display is needed.
bool AnsweredOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") return false;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (a == "--version") {
            std::puts("tarvo 1.8");
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnsweredOption(argc, argv)) return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvo"));
    QApplication::setDesktopFileName(QStringLiteral("org.tarvo.Tarvo"));
    QApplication::setWindowIcon(ProgramIcon());

    // The diskette drives a: and b: of the settings file, before any name is
    // looked at: "a:SPAN.ZIP" is a diskette's file only where a: is configured.
    const std::string iniPath = platform::IniFileLocation(platform::ProgramPath());
    std::vector<std::string> driveErrors;
    platform::InstallDisketteDrivesFrom(iniPath, &driveErrors);

    QStringList names = QApplication::arguments().mid(1);
    names.removeOne(QStringLiteral("--"));
    // Relative names mean this start's folder, also to a copy that runs elsewhere.
    const QStringList arguments = ArchiveNamesOf(names, QDir::currentPath());
    SingleInstance instance;
    switch (instance.Start(arguments, QGuiApplication::platformName())) {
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
    InstallIniSettings(iniPath);
    for (const std::string& error : driveErrors) std::fprintf(stderr, "tarvo: [Drives] %s\n", error.c_str());
    TMainForm form;
    QObject::connect(&instance, &SingleInstance::HandOver, &form, &TMainForm::HandOver);
    form.SetStartupArchives(arguments);
    form.show();
    return app.exec();
}
