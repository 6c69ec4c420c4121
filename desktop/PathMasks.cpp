/*
 * Reads the mask file anew at each call and keeps its order; blank lines and carriage returns are
 * dropped, so both kinds of line ending give the same masks.
 */
#include "PathMasks.h"

#include "IniSettings.h"

#include <QFile>

QString PathMaskFile() { return QString::fromStdString(BesideIni("pathmask.lst")); }

QStringList ReadPathMasks() {
    QFile file(PathMaskFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList masks;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (!text.isEmpty()) masks << text;
    }
    return masks;
}
