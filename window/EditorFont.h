// The font of the editor forms (the text editor and the comment editor): the
// editors' font setting in regular style; "System" and "MS Sans Serif" stand
// for the desktop's own interface font.
#pragma once

#include <QFont>
#include <QString>

QFont EditorFont(const QString& family, int pointSize);
