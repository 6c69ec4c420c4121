// The small prompt shown while another program has an entry's working copy:
// the desktop's opener returns at once, so only the user can tell when that
// program is done with the file. It does not block other windows.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TDoneEditingFrm : public QDialog {
    Q_OBJECT
public:
    // `writesBack`: a changed file goes back into the archive afterwards, and the prompt says so.
    TDoneEditingFrm(QWidget* parent, const QString& fileName, bool writesBack);

    QLabel* Label1 = nullptr;
    QPushButton* DoneButton = nullptr;
};

// Shows the prompt and returns once the user pressed Done or closed it, or once
// `stop` (asked every tenth of a second) answers true; events run meanwhile.
void WaitUntilDoneEditing(QWidget* parent, const QString& fileName, bool writesBack, const std::function<bool()>& stop);
