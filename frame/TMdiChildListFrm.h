// Which archive window dropped files go to: the open windows' captions, the
// first one selected; the result is the chosen line's index + 1.
#pragma once

#include <QDialog>

class QListWidget;

class TMdiChildListFrm : public QDialog {
    Q_OBJECT
public:
    explicit TMdiChildListFrm(const QStringList& captions, QWidget* parent = nullptr);
    QListWidget* ListBox1 = nullptr;
};
