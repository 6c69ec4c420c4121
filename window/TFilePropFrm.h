// "Properties" of an entry: its archive, read-only, hidden and system bits,
// and for an entry made on Unix the read, write and execute permissions of its
// owner, its group and others.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TFilePropFrm : public QDialog {
    Q_OBJECT
public:
    explicit TFilePropFrm(QWidget* parent = nullptr);

    // The bits the dialog shows and sets.
    static constexpr std::uint16_t kShownBits = 0x20 | 0x01 | 0x02 | 0x04;

    // Checks the boxes of Attr's bits.
    void SetAttr(std::uint16_t attr);
    // Shows the permissions of a Unix mode; none hides them. A link has none
    // of its own: they are shown but cannot be changed.
    void SetMode(std::optional<std::uint16_t> mode);
    // True when the permissions are shown and may be changed.
    bool PermissionsChangeable() const;
    // Attr (and Permissions) from the boxes, as Ok leaves them.
    void Button3Click();

    std::uint16_t Attr = 0;
    std::uint16_t Permissions = 0;  // the 0777 bits the boxes give
    QCheckBox* FaArc = nullptr;
    QCheckBox* FaRdOnly = nullptr;
    QCheckBox* FaHid = nullptr;
    QCheckBox* FaSys = nullptr;
    QGroupBox* PermissionGroup = nullptr;
    // One box per permission bit, from the owner's read (0400) to others'
    // execute (0001): Perm[k] stands for 0400 >> k.
    QCheckBox* Perm[9] = {};
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    // Ok: Attr from the boxes, then the dialog closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Read-only takes the write permissions away; clearing it gives the
    // owner's back, as the engine does when the attribute alone changes.
    // SetAttr, which toggles it too, comes before SetMode.
    void FaRdOnlyClick();
};

// The entry's attribute word after the dialog: its shown bits replaced by
// those chosen, every other bit as it was.
std::uint16_t ChosenAttributes(std::uint16_t before, std::uint16_t chosen);
