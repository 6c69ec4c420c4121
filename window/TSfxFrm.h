// The choices of "Make EXE file": the full or the junior self-extractor, each
// with its size, and whether it is a Linux (the default) or a Windows program.
#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

class TSfxFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSfxFrm(QWidget* parent = nullptr);

    bool Junior() const;
    bool LinuxProgram() const;

    QRadioButton* full = nullptr;
    QRadioButton* junior = nullptr;
    QRadioButton* windows = nullptr;
    QRadioButton* linuxProgram = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSizes();
};
