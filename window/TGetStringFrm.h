// The one-line input dialog of the archive window's commands: a prompt, an
// edit, Ok and Cancel; used for extract masks, removal wildcards, directory
// names and the external tester's options.
#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGetStringFrm : public QDialog {
    Q_OBJECT
public:
    explicit TGetStringFrm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the dialog with Prompt and Initial; the text entered, or nothing on Cancel.
std::optional<QString> GetString(QWidget* parent, const QString& prompt, const QString& initial);
