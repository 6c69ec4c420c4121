// The comment editor: a memo in a sizable window with its own menu to keep or
// discard the changes, import and export a text file and use the clipboard.
// "Keep changes" stays disabled until the text was changed.
#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QPlainTextEdit;

class TCommentFrm : public QDialog {
    Q_OBJECT
public:
    explicit TCommentFrm(QWidget* parent = nullptr);

    // The text to edit; putting it in does not count as a change.
    void SetText(const QString& text);
    // The memo's text with its line breaks as carriage return and line feed.
    QString Text() const;
    bool Modified() const;
    // The memo's font: the editors' font setting, regular style.
    void SetEditorFont(const QString& family, int pointSize);

    QPlainTextEdit* Memo() const { return Memo1; }
    QAction* Keep1 = nullptr;
    QAction* Discard1 = nullptr;
    QAction* Loadfile1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;

    // Asks for the file to import or export; empty when the user cancelled.
    // The default is a file dialog; tests choose the file themselves.
    using FileChooser = std::function<QString(QWidget* parent, bool forSaving)>;
    static FileChooser SetFileChooser(FileChooser chooser);

    // The memo's length limit, in characters; a longer text given to SetText stays whole.
    static constexpr int kMaxLength = 32767;

    void LoadfileClick();
    void SaveClick();
    void CopyClick();
    void PasteClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateActions();
    void EnforceLimit();

    QPlainTextEdit* Memo1 = nullptr;
    int limit_ = kMaxLength;
    bool limiting_ = false;
};

// A text file's contents for the memo: UTF-8 when it is valid UTF-8, else the
// PC character set of old text files; line breaks as the memo keeps them.
QString CommentFileText(const QByteArray& bytes);
