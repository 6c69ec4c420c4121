// The About box: program icon, product name, version, and "&Ok".
#pragma once

#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* CtrlVersion = nullptr;
};
