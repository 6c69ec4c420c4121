// The list of search masks offered when directories are added: "pathmask.lst"
// beside the INI file, one mask text per line.
#pragma once

#include <QString>
#include <QStringList>

QString PathMaskFile();
// The file's lines; a missing file is an empty list.
QStringList ReadPathMasks();
