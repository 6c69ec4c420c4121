// The list of search masks offered when directories are added: "pathmask.lst"
// beside the INI file, one mask text per line, and its editor.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

QString PathMaskFile();
// The file's lines; a missing file is an empty list.
QStringList ReadPathMasks();
// Shows the list in the text editor; true when it was changed and saved.
bool EditPathMasks(QWidget* parent = nullptr);
