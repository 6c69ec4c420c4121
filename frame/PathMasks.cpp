#include "PathMasks.h"

#include "IniSettings.h"
#include "MessageBoxes.h"
#include "TViewerFrm.h"
#include "TarvoSettings.h"

#include <QFile>
#include <QFileInfo>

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

bool EditPathMasks(QWidget* parent) {
    const QString path = PathMaskFile();
    TViewerFrm editor(parent);
    editor.SetEditorFont(QString::fromStdString(Settings().FontName), Settings().FontSize);
    editor.setWindowTitle(QStringLiteral("Edit PathMasks"));
    if (QFileInfo::exists(path)) editor.LoadFromFile(path);
    editor.exec();
    if (!editor.Modified()) return false;
    if (!editor.SaveToFile(path)) {
        ErrorBox(QStringLiteral("Unable to write :\r\n%1").arg(path));
        return false;
    }
    return true;
}
