// The engine's "insert diskette" prompt as a dialog with OK and Cancel and, for
// a drive of image files, "Choose image..." to put another image in the drive.
#pragma once

#include <QString>

#include <functional>

class QWidget;

void InstallQtDiskettePrompt();

// Asks for the image file to put in a drive; empty when the user cancelled.
// The default is a file dialog; tests script the choice.
using DisketteImageChooser = std::function<QString(QWidget* parent, char drive, const QString& startDirectory)>;
DisketteImageChooser SetDisketteImageChooser(DisketteImageChooser chooser);
