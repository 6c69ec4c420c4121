#include "LinkMark.h"

#include <QStyle>

QString LinkShownText(const QString& name, const QString& target) {
    return target.isEmpty() ? name : name + QStringLiteral(" \u2192 ") + target;
}

QIcon LinkMarkIcon(const QStyle* style) { return style->standardIcon(QStyle::SP_FileLinkIcon); }
