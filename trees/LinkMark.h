// How the archive's views show a symbolic link entry: the link mark, and
// where it leads after its name.
#pragma once

#include <QIcon>
#include <QString>

class QStyle;

// "NAME → TARGET"; the name alone while the target is unknown (empty).
QString LinkShownText(const QString& name, const QString& target);
QIcon LinkMarkIcon(const QStyle* style);
