// The options of "Recompress": the compression level and the old and new passwords.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TRecompressFrm : public QDialog {
    Q_OBJECT
public:
    explicit TRecompressFrm(QWidget* parent = nullptr);

    // Selects the button of a level (1, 3, 6, 9); any other value keeps "Extra".
    void SetLevel(int level);
    // The level of the selected button.
    int Level() const;

    QRadioButton* low = nullptr;
    QRadioButton* med = nullptr;
    QRadioButton* high = nullptr;
    QRadioButton* extra = nullptr;
    QLineEdit* Edit1 = nullptr;  // old password
    QLineEdit* Edit2 = nullptr;  // new password
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
