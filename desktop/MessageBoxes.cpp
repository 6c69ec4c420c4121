/*
 * Offers short helpers for the program's usual boxes, which all go through the platform's
 * MessageBox, and supplies the Qt dialog that can stand behind that call. ShowQtBox translates the
 * request's flag bits into an icon, a row of buttons and a default, runs the box and translates
 * the click back into an ID code. Callers therefore deal only in the platform's flags and answers,
 * never in Qt's.
 */
#include "MessageBoxes.h"

#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

void ErrorBox(const QString& text) {
    MessageBox(nullptr, text.toStdString(), kErrorCaption, MB_OK | MB_ICONSTOP);
}

void NoticeBox(const QString& text) { MessageBox(nullptr, text.toStdString(), kProgramCaption, MB_OK); }

void StopBox(const QString& text) {
    MessageBox(nullptr, text.toStdString(), kProgramCaption, MB_OK | MB_ICONSTOP);
}

bool AskYesNo(const QString& text, const QString& caption) {
    // Anything but Yes counts as false, closing the box included.
    return MessageBox(nullptr, text.toStdString(), caption.toStdString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

namespace {

// A box as narrow as a short text left the window manager no room for its
// caption beside the title bar's buttons ("Ta...8"): it is made as wide as the
// caption needs, with room for those buttons.
void KeepCaptionWhole(QMessageBox& box) {
    constexpr int kTitleBarButtons = 160;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // The width is held by a row in the box's grid; with any other layout the box keeps its
    // natural size.
    if (!grid) return;
    const int width = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // An empty, zero-height row across all columns sets a minimum width: a caption 70 pixels wide
    // asks for 230. The title must already be set, as it is measured here.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int ShowQtBox(const platform::MessageBoxRequest& request) {
    // The active window becomes the parent, which makes the box modal to it.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(request.caption));
    // Texts use "\r\n" line breaks.
    box.setText(QString::fromStdString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (request.type & MB_ICON_MASK) {
        case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int answer;
    };
    // Pairs each Qt button with the code the caller expects. The order matters, since the default
    // button is chosen by position.
    std::vector<Button> buttons;
    switch (request.type & MB_BUTTONS_MASK) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNOCANCEL:
            if (request.type & MB_TOALL)
                buttons = {{QMessageBox::Yes, IDYES},
                           {QMessageBox::YesToAll, IDYESTOALL},
                           {QMessageBox::No, IDNO},
                           {QMessageBox::NoToAll, IDNOTOALL},
                           {QMessageBox::Cancel, IDCANCEL}};
            else
                buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    // button() returns null for a button the box does not have, so the relabelling touches only
    // the sets with "to all" choices.
    if (QAbstractButton* all = box.button(QMessageBox::YesToAll)) all->setText(QStringLiteral("Yes to &all"));
    if (QAbstractButton* none = box.button(QMessageBox::NoToAll)) none->setText(QStringLiteral("N&o to all"));
    // MB_DEFBUTTON2 picks the second entry, so a Yes/No box starts on No; a box with one button
    // ignores the flag.
    box.setDefaultButton(buttons[(request.type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0].button);
    KeepCaptionWhole(box);
    // exec() returns the standard button's value, which is looked up in the same list that built
    // the box.
    const int clicked = box.exec();
    for (const Button& b : buttons)
        if (b.button == clicked) return b.answer;
    // Closing the box answers with its safe choice.
    return buttons.size() == 1 ? IDOK : (request.type & MB_BUTTONS_MASK) == MB_YESNO ? IDNO : IDCANCEL;
}

}  // namespace

void InstallQtMessageBoxes() { platform::SetMessageBoxHook(ShowQtBox); }
