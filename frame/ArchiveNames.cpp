#include "ArchiveNames.h"

#include "platform/diskette_provider.h"
#include "platform/fat12/diskette_path.h"

#include <QDir>
#include <QUrl>

bool IsDisketteName(const QString& name) { return platform::OnDisketteDrive(name.toStdString()); }

QString DisketteNameOf(const QString& name) {
    const auto parsed = platform::fat12::parseDiskettePath(name.toStdString());
    if (!parsed || parsed->path.empty()) return name;
    return QStringLiteral("%1:\\").arg(QLatin1Char(parsed->drive)) + QString::fromStdString(parsed->path);
}

QString ArchiveNameOf(const QString& name, const QString& workingDirectory) {
    if (name.isEmpty()) return name;
    if (IsDisketteName(name)) return DisketteNameOf(name);
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(name));
}

QStringList ArchiveNamesOf(const QStringList& names, const QString& workingDirectory) {
    QStringList out;
    for (const QString& name : names) out << ArchiveNameOf(name, workingDirectory);
    return out;
}

QString DroppedArchiveName(const QUrl& url) {
    if (url.isLocalFile()) return url.toLocalFile();
    // A URL keeps "a:" as its scheme, lower-cased, and a "\" percent-encoded.
    const QString text = QUrl::fromPercentEncoding(url.toEncoded());
    return IsDisketteName(text) ? DisketteNameOf(text) : QString();
}
