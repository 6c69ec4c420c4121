// The "&Ok" and "&Cancel" buttons of the archive window's dialogs: Ok is the
// default button and accepts, Cancel rejects; both sit centred in one row.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};

// The buttons carry the object names the forms give them ("Button1", "Button2").
DialogButtons MakeOkCancelButtons(QDialog* dialog, const char* okName = "Button1", const char* cancelName = "Button2");
