#include "AssociatedProgram.h"

#include "IniSettings.h"

#include "platform/inifile.h"

#include <QMimeDatabase>
#include <QProcess>

namespace {

const char* const kDesktopOpener = "xdg-open";

QString AskXdgMime(const QString& mimeType) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

}  // namespace

DesktopHandlerQuery& DesktopHandler() {
    static DesktopHandlerQuery query = AskXdgMime;
    return query;
}

QString AssociatedProgram(const QString& fileName) {
    // The name's own dots only: a dot in a directory name is no extension.
    const QString title = fileName.mid(std::max(fileName.lastIndexOf(QLatin1Char('/')),
                                                fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const QString ext = title.mid(dot + 1);
    if (!ext.isEmpty()) {
        QString value = QString::fromStdString(
            platform::GetPrivateProfileString("Extensions", ext.toStdString(), "", BesideIni("win.ini")));
        const qsizetype caret = value.indexOf(QLatin1Char('^'));
        if (caret >= 0) value.truncate(caret);
        if (!value.trimmed().isEmpty()) return value;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(title, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || !DesktopHandler()) return {};
    if (DesktopHandler()(type.name()).isEmpty()) return {};
    return QString::fromLatin1(kDesktopOpener);
}

QStringList AssociatedCommand(const QString& program, const QString& file) {
    QStringList argv = QProcess::splitCommand(program);
    argv << file;
    return argv;
}
