// The password prompt of encrypted entries: what is typed shows as "*" and is
// never logged or kept beyond the answer.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    QLineEdit* Password = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

// Makes the engine's password prompt this dialog: the text typed, cut to the
// length asked for, or nothing when cancelled.
void InstallQtPasswordPrompt();
