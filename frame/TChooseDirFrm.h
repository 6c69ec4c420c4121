// The choose-directory dialog: a directory tree without files and Ok / Cancel.
#pragma once

#include <QDialog>

class TdirOutline;

class TChooseDirFrm : public QDialog {
    Q_OBJECT
public:
    explicit TChooseDirFrm(QWidget* parent = nullptr);
    TdirOutline* dirOutline1 = nullptr;
};

// Runs the dialog opened on Current; the chosen directory, or Current when cancelled.
QString ChooseDirectory(QWidget* parent, const QString& current);
