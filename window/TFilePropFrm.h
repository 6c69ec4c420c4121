// "Properties" of an entry: its archive, read-only, hidden and system bits.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QPushButton;

class TFilePropFrm : public QDialog {
    Q_OBJECT
public:
    explicit TFilePropFrm(QWidget* parent = nullptr);

    // The bits the dialog shows and sets.
    static constexpr std::uint16_t kShownBits = 0x20 | 0x01 | 0x02 | 0x04;

    // Checks the boxes of Attr's bits.
    void SetAttr(std::uint16_t attr);
    // Attr from the boxes, as Ok leaves it.
    void Button3Click();

    std::uint16_t Attr = 0;
    QCheckBox* FaArc = nullptr;
    QCheckBox* FaRdOnly = nullptr;
    QCheckBox* FaHid = nullptr;
    QCheckBox* FaSys = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    // Ok: Attr from the boxes, then the dialog closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The entry's attribute word after the dialog: its shown bits replaced by
// those chosen, every other bit as it was.
std::uint16_t ChosenAttributes(std::uint16_t before, std::uint16_t chosen);
