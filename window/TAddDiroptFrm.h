// "Add Directory": the options for adding a directory, with the search masks
// (offered from "pathmask.lst", which keeps every new mask text typed here),
// recursion, hidden and system files and the volume label.
#pragma once

#include "TAddDialog.h"

class QComboBox;

class TAddDiroptFrm : public TAddDialog {
    Q_OBJECT
public:
    explicit TAddDiroptFrm(QWidget* parent = nullptr);
    // The typed mask text joins the list, which is written back, after Ok and Cancel alike.
    ~TAddDiroptFrm() override;

    // Recursion and full paths as the settings ask.
    void ApplySettings(bool recurseDirs, bool storePaths);
    TAddOptions Options() const override;
    QString Masks() const;

    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // " >>": the mask list's editor
    QCheckBox* ctrlrecurse = nullptr;
    QCheckBox* HidSys = nullptr;
    QCheckBox* Volume = nullptr;

private:
    void LoadMasks();
    void ctrlrecurseClick();
};
