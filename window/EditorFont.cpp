#include "EditorFont.h"

#include <QApplication>

QFont EditorFont(const QString& family, int pointSize) {
    QFont font = QApplication::font();
    if (family != QLatin1String("System") && family != QLatin1String("MS Sans Serif")) font.setFamily(family);
    font.setPointSize(pointSize > 0 ? pointSize : 10);
    font.setBold(false);
    font.setItalic(false);
    return font;
}
