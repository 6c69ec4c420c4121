// What the two add dialogs share: the action (add, update, freshen, move),
// storing full paths, spanning with its format option and the password, the
// rules that tie them together, and the options they give the add.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The options of one add command.
struct TAddOptions {
    QString ArchivePath;
    QStringList Files;
    QString Password;  // empty: no encryption
    bool Move = false;
    bool Add = false;
    bool Freshen = false;
    bool Update = false;
    bool Recurse = false;
    bool FullPath = false;
    bool Span = false;
    bool Format = false;
    bool HidSys = false;
    bool Volume = false;
    bool StoreLinks = false;  // symbolic links as links, not the files they lead to
};

class TAddDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* Panel1 = nullptr;  // what is added
    QGroupBox* ActionGroup = nullptr;
    QRadioButton* CtrlAdd = nullptr;
    QRadioButton* CtrlUpdate = nullptr;
    QRadioButton* CtrlFreshen = nullptr;
    QCheckBox* CtrlMove = nullptr;
    QCheckBox* CtrlFullPath = nullptr;
    QCheckBox* CtrlSpan = nullptr;
    QCheckBox* CtrlFormat = nullptr;
    QCheckBox* CtrlLinks = nullptr;  // store symbolic links as links (not while spanning)
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the password
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Spanning is offered only for an archive on a diskette drive.
    void AllowSpanning(bool onDiskette);
    // The options as the dialog holds them (the file list is the caller's).
    virtual TAddOptions Options() const;

protected:
    // `freshenHint` and the hints of the full-path, format and password
    // controls differ between the two dialogs.
    struct Hints {
        QString freshen, fullPath, format, password;
    };
    TAddDialog(const Hints& hints, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void CtrlSpanClick();
    // The dialog's last rows: the password, then Ok and Cancel at the right.
    void AddClosingRows(QBoxLayout* layout);

    QSize designSize_;
};

// True when the archive lies on a configured diskette drive ("a:\\NAME.ZIP"),
// judged by its drive, never by the first letter of a host path.
bool ArchiveOnDiskette(const QString& archivePath);
