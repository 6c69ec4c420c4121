// The engine's questions as Qt dialogs: the password dialog and the message
// boxes with the captions, icons and buttons asked for.
#include "DiskettePrompt.h"
#include "MessageBoxes.h"
#include "TPasswordDlg.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Call this before the call that opens the dialog, since that call blocks. The timer then fires
// inside the dialog's own event loop, where the dialog is the active modal widget. `act` has to
// close the dialog, or the blocked call does not return. It is captured by copy because the
// caller's function object is gone by the time the timer fires.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog&)>& act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// The dialog is only constructed, not run, so its widgets can be read directly without WhenShown.
TEST(PasswordDialog, TextsEchoAndLimit) {
    TPasswordDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Password Dialog");
    EXPECT_EQ(dialog.Label1->text(), "File is encrypted, please  enter password (up to 80 chars) :");
    EXPECT_EQ(dialog.OkButton->text(), "&Ok");
    EXPECT_TRUE(dialog.OkButton->isDefault());
    EXPECT_EQ(dialog.CancelButton->text(), "&Cancel");
    EXPECT_EQ(dialog.Password->maxLength(), 80);
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    // The mask character comes from the style, so it is asked for with the line edit itself as the
    // widget; a style set for this field alone is then seen as well.
    EXPECT_EQ(dialog.Password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dialog.Password),
              '*');
}

// The hook is shared by the whole process. Clearing it after each test keeps later tests from
// opening a Qt dialog that nobody answers.
class PasswordPrompt : public testing::Test {
protected:
    void SetUp() override { InstallQtPasswordPrompt(); }
    void TearDown() override { platform::SetPasswordHook(nullptr); }
};

// Twelve characters are typed against a limit of 6, so "secret words" comes back as "secret".
TEST_F(PasswordPrompt, OkGivesTheTypedTextCutToTheLength) {
    WhenShown<TPasswordDlg>([](TPasswordDlg& d) {
        QTest::keyClicks(d.Password, "secret words");
        d.OkButton->click();
    });
    EXPECT_EQ(platform::AskPasswordText({nullptr, 6}), std::optional<std::string>("secret"));
}

// Typed text is dropped on Cancel, and the answer is no value at all rather than an empty
// password. Escape is sent to the line edit, which passes it on to the dialog. Each WhenShown
// serves one dialog, so it is set up again for the second question.
TEST_F(PasswordPrompt, CancelAndEscapeGiveNothing) {
    WhenShown<TPasswordDlg>([](TPasswordDlg& d) {
        QTest::keyClicks(d.Password, "typed");
        d.CancelButton->click();
    });
    EXPECT_EQ(platform::AskPasswordText({nullptr, 80}), std::nullopt);
    WhenShown<TPasswordDlg>([](TPasswordDlg& d) { QTest::keyClick(d.Password, Qt::Key_Escape); });
    EXPECT_EQ(platform::AskPasswordText({nullptr, 80}), std::nullopt);
}

// `type` holds the flags given to MessageBox, `press` the button the test clicks and `answer` the
// ID that must come back. `press` has to be one of `buttons`, since a box returns no button for
// one it lacks.
struct BoxCase {
    unsigned type;
    QMessageBox::Icon icon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton press;
    int answer;
};

// As with the password hook, the process-wide hook is installed for each test and removed after
// it.
class QtMessageBoxes : public testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override { InstallQtMessageBoxes(); }
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }
};

// The set expected for MB_YESNOCANCEL with MB_TOALL, shared by three rows that differ only in the
// button pressed.
const QList<QMessageBox::StandardButton> kAllButtons{QMessageBox::Yes, QMessageBox::YesToAll, QMessageBox::No,
                                                           QMessageBox::NoToAll, QMessageBox::Cancel};

// The checks run inside the box's event loop while MessageBox is still waiting, and the click at
// their end lets it return. The text goes in with "\r\n" and must appear in the box with a plain
// "\n".
TEST_P(QtMessageBoxes, CaptionIconButtonsAndAnswer) {
    const BoxCase c = GetParam();
    WhenShown<QMessageBox>([c](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Dromik Ver 1.2");
        EXPECT_EQ(box.text(), "Line one\nLine two");
        EXPECT_EQ(box.icon(), c.icon);
        QMessageBox::StandardButtons expected;
        // The buttons are combined as flags, so their order in the row plays no part here; the
        // order on screen has its own test below.
        for (auto b : c.buttons) expected |= b;
        EXPECT_EQ(box.standardButtons(), expected);
        box.button(c.press)->click();
    });
    EXPECT_EQ(MessageBox(nullptr, "Line one\r\nLine two", "Dromik Ver 1.2", c.type), c.answer);
}

// A row without an icon flag expects NoIcon, not some default. With MB_TOALL the plain No button
// still answers IDNO, apart from IDNOTOALL for "No to all".
INSTANTIATE_TEST_SUITE_P(
    Kinds, QtMessageBoxes,
    testing::Values(BoxCase{MB_OK | MB_ICONSTOP, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, IDOK},
                    BoxCase{MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No},
                            QMessageBox::No, IDNO},
                    BoxCase{MB_YESNOCANCEL, QMessageBox::NoIcon,
                            {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel, IDCANCEL},
                    BoxCase{MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
                            {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Ok, IDOK},
                    BoxCase{MB_YESNOCANCEL | MB_TOALL, QMessageBox::NoIcon, kAllButtons, QMessageBox::YesToAll,
                            IDYESTOALL},
                    BoxCase{MB_YESNOCANCEL | MB_TOALL, QMessageBox::NoIcon, kAllButtons, QMessageBox::NoToAll,
                            IDNOTOALL},
                    BoxCase{MB_YESNOCANCEL | MB_TOALL, QMessageBox::NoIcon, kAllButtons, QMessageBox::No, IDNO}));

// The overwrite question's five buttons, left to right, each with its own letter.
TEST_F(QtMessageBoxes, TheQuestionForEveryFileHasFiveButtonsInOrder) {
    WhenShown<QMessageBox>([](QMessageBox& box) {
        QList<QAbstractButton*> buttons = box.buttons();
        // The style decides where buttons go, so the list is sorted by position on screen. The
        // positions are valid because the box is already shown.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        QStringList texts;
        for (QAbstractButton* b : buttons) texts << b->text();
        // The letters after the ampersands are Y, A, N and O, so no two buttons share one; Cancel
        // has no marked letter.
        EXPECT_EQ(texts.join('|').toStdString(), "&Yes|Yes to &all|&No|N&o to all|Cancel");
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MessageBox(nullptr, "Replace file :", "Tarvo 1.8", MB_YESNOCANCEL | MB_TOALL), IDCANCEL);
}

// A short text must not leave the window manager too narrow a title bar for
// the caption (it showed "Ta...8").
TEST_F(QtMessageBoxes, AShortTextStillLeavesRoomForTheWholeCaption) {
    WhenShown<QMessageBox>([](QMessageBox& box) {
        // "Done !" is much shorter than the caption, so the text alone cannot give this width. The
        // caption is measured in the box's own font, with 100 pixels on top.
        EXPECT_GE(box.sizeHint().width(), QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 100);
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBox(nullptr, "Done !", "Tarvo 1.8 [Error]", MB_OK), IDOK);
}

// There is no fixture here, so the hook is installed and removed by hand. Each round needs its own
// WhenShown; Ok must give true and Cancel false.
TEST(DiskettePrompt, ShowsTheEngineTextAndAnswers) {
    InstallQtDiskettePrompt();
    for (bool confirm : {true, false}) {
        WhenShown<QMessageBox>([confirm](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), "Dromik Ver 1.2");
            EXPECT_TRUE(box.text().startsWith("Please insert disk #2"));
            EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
            box.button(confirm ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(platform::AskDiskette({nullptr, 'A', 1, true, "Please insert disk #2", "Dromik Ver 1.2"}), confirm);
    }
    platform::SetDisketteHook(nullptr);
}

}  // namespace
