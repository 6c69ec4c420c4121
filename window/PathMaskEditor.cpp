/*
 * Runs the text editor form on the mask file and writes the text back after the form closes, if it
 * was modified.
 */
#include "PathMaskEditor.h"

#include "MessageBoxes.h"
#include "PathMasks.h"
#include "TViewerFrm.h"
#include "TarvoSettings.h"

#include <QFileInfo>

bool EditPathMasks(QWidget* parent) {
    const QString path = PathMaskFile();
    TViewerFrm editor(parent);
    editor.SetEditorFont(QString::fromStdString(Settings().FontName), Settings().FontSize);
    editor.setWindowTitle(QStringLiteral("Edit PathMasks"));
    if (QFileInfo::exists(path)) editor.LoadFromFile(path);
    editor.exec();
    // False stands for unchanged text here and for a failed save below.
    if (!editor.Modified()) return false;
    if (!editor.SaveToFile(path)) {
        ErrorBox(QStringLiteral("Unable to write :\r\n%1").arg(path));
        return false;
    }
    return true;
}
