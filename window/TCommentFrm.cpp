#include "TCommentFrm.h"

#include "DialogCentring.h"
#include "EditorFont.h"
#include "MessageBoxes.h"

#include "platform/codepage.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

namespace {

QString ChooseWithFileDialog(QWidget* parent, bool forSaving) {
    QFileDialog dialog(parent, forSaving ? QStringLiteral("Save comment to file") : QStringLiteral("Import text file"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt *.lst)"), QStringLiteral("All files (*)")});
    if (forSaving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("untitled"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

TCommentFrm::FileChooser& Chooser() {
    static TCommentFrm::FileChooser chooser = ChooseWithFileDialog;
    return chooser;
}

}  // namespace

QString CommentFileText(const QByteArray& bytes) {
    const std::string raw = bytes.toStdString();
    QString text = QString::fromStdString(platform::IsValidUtf8(raw) ? raw : platform::Cp437ToUtf8(raw));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

TCommentFrm::FileChooser TCommentFrm::SetFileChooser(FileChooser chooser) {
    return std::exchange(Chooser(), chooser ? std::move(chooser) : FileChooser(ChooseWithFileDialog));
}

TCommentFrm::TCommentFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit comments"));
    setSizeGripEnabled(true);
    resize(502, 383);

    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    Keep1 = file->addAction(QStringLiteral("&Keep changes"));
    Discard1 = file->addAction(QStringLiteral("&Discard changes"));
    file->addSeparator();
    Loadfile1 = file->addAction(QStringLiteral("&Load text from file"));
    Save1 = file->addAction(QStringLiteral("&Save text to file"));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    Copy1 = edit->addAction(QStringLiteral("&Copy"));
    Paste1 = edit->addAction(QStringLiteral("&Paste"));
    connect(Keep1, &QAction::triggered, this, &QDialog::accept);
    connect(Discard1, &QAction::triggered, this, &QDialog::reject);
    connect(Loadfile1, &QAction::triggered, this, &TCommentFrm::LoadfileClick);
    connect(Save1, &QAction::triggered, this, &TCommentFrm::SaveClick);
    connect(Copy1, &QAction::triggered, this, &TCommentFrm::CopyClick);
    connect(Paste1, &QAction::triggered, this, &TCommentFrm::PasteClick);

    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->installEventFilter(this);
    Memo1->viewport()->installEventFilter(this);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        EnforceLimit();
        if (Modified()) Keep1->setEnabled(true);
    });
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->addWidget(Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    Copy1->setEnabled(false);
    Keep1->setEnabled(false);
    CenterOnParent(this, parentWidget());
}

void TCommentFrm::SetText(const QString& text) {
    limit_ = std::max<int>(kMaxLength, static_cast<int>(text.size()));
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Memo1->setPlainText(shown);
    Memo1->document()->setModified(false);
    Keep1->setEnabled(false);
}

QString TCommentFrm::Text() const {
    QString text = Memo1->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

bool TCommentFrm::Modified() const { return Memo1->document()->isModified(); }

void TCommentFrm::SetEditorFont(const QString& family, int pointSize) { Memo1->setFont(EditorFont(family, pointSize)); }

void TCommentFrm::UpdateActions() {
    Copy1->setEnabled(Memo1->textCursor().hasSelection());
    if (Modified()) Keep1->setEnabled(true);
}

// Typing and pasting stop at the limit: what went beyond it is taken back
// from where it was inserted.
void TCommentFrm::EnforceLimit() {
    if (limiting_) return;
    const int excess = Memo1->document()->characterCount() - 1 - limit_;
    if (excess <= 0) return;
    limiting_ = true;
    QTextCursor cursor = Memo1->textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max(0, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    limiting_ = false;
}

bool TCommentFrm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Memo1 || watched == Memo1->viewport()) &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        UpdateActions();
    return QDialog::eventFilter(watched, event);
}

void TCommentFrm::LoadfileClick() {
    const QString path = Chooser() ? Chooser()(this, false) : QString();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The text in the memo stays as it was.
        ErrorBox(QStringLiteral("Unable to load file !"));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ErrorBox(QStringLiteral("Unable to load file !"));
        return;
    }
    const QString text = CommentFileText(bytes);
    limit_ = std::max<int>(limit_, static_cast<int>(text.size()));
    Memo1->setPlainText(text);
    Memo1->document()->setModified(true);
    Keep1->setEnabled(true);
}

void TCommentFrm::SaveClick() {
    const QString path = Chooser() ? Chooser()(this, true) : QString();
    if (path.isEmpty()) return;
    QString text = Memo1->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        ErrorBox(QStringLiteral("Unable to save file !"));
}

void TCommentFrm::CopyClick() {
    const QTextCursor cursor = Memo1->textCursor();
    if (!cursor.hasSelection()) return;
    // The selection as plain text, its paragraph marks as line breaks.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QApplication::clipboard()->setText(text);
}

void TCommentFrm::PasteClick() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    Memo1->insertPlainText(data->text());
    UpdateActions();
}
