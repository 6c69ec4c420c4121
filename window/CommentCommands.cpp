// The archive window's comment commands: the selected entry's comment and the
// archive comment, edited in the comment editor and written back at once.
// The archive comment editor is also what an opened archive with a comment
// shows when the ShowComment setting asks (kOpenEditorMessage).
#include "TMDIChild.h"

#include "TCommentFrm.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"

#include <QPlainTextEdit>

namespace {

void UseEditorFont(TCommentFrm& editor) {
    editor.SetEditorFont(QString::fromStdString(Settings().FontName), Settings().FontSize);
}

}  // namespace

void TMDIChild::EditFileComment1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = engine_;
    const std::optional<std::size_t> entry = SelectedEntry();
    if (!zip || !entry) return;
    const std::size_t i = *entry;

    TCommentFrm editor(this);
    UseEditorFont(editor);
    editor.setWindowTitle(QStringLiteral("Edit File Comment for : ") + QString::fromStdString(zip->EntryTitle(i)));
    editor.SetText(QString::fromStdString(zip->EntryCommentText(i)));
    if (editor.exec() != QDialog::Accepted || !editor.Modified()) return;
    const QString text = editor.Text();
    if (!text.isEmpty()) {
        Memo1->setPlainText(editor.Memo()->toPlainText());
        zip->SetEntryCommentText(i, text.toStdString());
    } else {
        Memo1->clear();
        zip->SetEntryComment(i, std::string());
    }
    zip->Flush();
}

void TMDIChild::EditZipComment1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = engine_;
    if (!zip) return;
    TCommentFrm editor(this);
    UseEditorFont(editor);
    editor.setWindowTitle(QStringLiteral("Edit Zip File Comment"));
    editor.SetText(QString::fromStdString(zip->ArchiveComment()));
    if (editor.exec() == QDialog::Accepted && editor.Modified()) {
        zip->SetArchiveComment(editor.Text().toStdString());
        zip->Flush();
    }
    CtrlZipFile->viewport()->update();
}
