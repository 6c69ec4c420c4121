// "Add File To Zip": the options for adding single files (from a tree or
// dropped from the file manager).
#pragma once

#include "TAddDialog.h"

class TFileCopyFrm : public TAddDialog {
    Q_OBJECT
public:
    explicit TFileCopyFrm(QWidget* parent = nullptr);
    QLabel* Label2 = nullptr;
};
