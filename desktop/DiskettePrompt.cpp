/*
 * Answers the engine's request for a diskette with a message box, installed as the platform's
 * diskette hook. AskWithDialog loops until the user accepts, cancels or has an image placed in the
 * drive. The image's path comes from a replaceable chooser, kept in one function-local static, so
 * the file dialog can be swapped without touching the loop.
 */
#include "DiskettePrompt.h"

#include "platform/diskette_drives.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

QString ChooseWithFileDialog(QWidget* parent, char drive, const QString& startDirectory) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Diskette image for drive %1:").arg(QLatin1Char(drive)),
                                        startDirectory,
                                        QStringLiteral("Diskette images (*.img *.ima *.dsk *.vfd);;All files (*)"));
}

DisketteImageChooser& Chooser() {
    static DisketteImageChooser chooser = ChooseWithFileDialog;
    return chooser;
}

// Where the file dialog starts: beside the image the drive holds now.
QString CurrentImageDirectory(char letter) {
    auto drives = platform::InstalledDiskettes();
    auto* drive = drives ? drives->Drive(letter) : nullptr;
    return drive ? QFileInfo(QString::fromStdString(drive->currentPath())).absolutePath() : QString();
}

// The chosen image goes into the drive; the engine then checks its label as it
// would check a diskette the user put in.
bool PlaceChosenImage(char letter, const QString& path) {
    auto drives = platform::InstalledDiskettes();
    // The file test comes first, so a name that is no regular file leaves the drive as it is. A
    // false result, a failed placement included, shows the prompt again.
    return drives && QFileInfo(path).isFile() && drives->PlaceFile(letter, path.toStdString());
}

bool AskWithDialog(const platform::DisketteRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(request.caption));
    QString text = QString::fromStdString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text += QStringLiteral("\n\nDrive %1:").arg(QLatin1Char(request.drive));
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    // Stays null for a drive that takes no image files; the loop below then ends at its first
    // answer.
    QPushButton* choose = nullptr;
    if (platform::DriveTakesImageFiles(request.drive))
        choose = box.addButton(QStringLiteral("Choose image..."), QMessageBox::ActionRole);
    for (;;) {
        const int answer = box.exec();
        // The extra button is no standard button, so it is recognised by its pointer and not by
        // the number exec() returns.
        if (!choose || box.clickedButton() != choose) return answer == QMessageBox::Ok;
        // A dismissed file dialog or a name that is no file brings the prompt back.
        const QString path = Chooser() ? Chooser()(&box, request.drive, CurrentImageDirectory(request.drive)) : QString();
        if (!path.isEmpty() && PlaceChosenImage(request.drive, path)) return true;
    }
}

}  // namespace

// Returns the chooser that was in force, so a caller can put it back later; an empty one brings
// the file dialog back.
DisketteImageChooser SetDisketteImageChooser(DisketteImageChooser chooser) {
    return std::exchange(Chooser(), chooser ? std::move(chooser) : DisketteImageChooser(ChooseWithFileDialog));
}

void InstallQtDiskettePrompt() { platform::SetDisketteHook(AskWithDialog); }
