// The text editor form: one memo filling a sizable window, with both scroll bars,
// tabs accepted and no word wrap; Modified tells whether the text was changed.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class TViewerFrm : public QDialog {
    Q_OBJECT
public:
    explicit TViewerFrm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo() const { return Memo1; }
    bool Modified() const { return modified_; }
    // The memo's font: the editors' font setting, regular style.
    void SetEditorFont(const QString& family, int pointSize);
    // Loading does not count as a change.
    bool LoadFromFile(const QString& path);
    void SetText(const QString& text);
    // Lines ended by carriage return and line feed; written to a temporary file and
    // moved into place, so a failed write leaves the old file whole.
    bool SaveToFile(const QString& path) const;

private:
    QPlainTextEdit* Memo1 = nullptr;
    bool modified_ = false;
};
