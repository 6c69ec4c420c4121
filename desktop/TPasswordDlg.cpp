/*
 * Builds the password dialog in code and installs it as the platform's password hook. Each request
 * gets a new dialog on the stack, whose text is copied out before the destructor clears the edit.
 */
#include "TPasswordDlg.h"

#include "engine/zip_file.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Password Dialog"));
    Label1 = new QLabel(QStringLiteral("File is encrypted, please  enter password (up to 80 chars) :"));
    Password = new QLineEdit;
    Password->setObjectName(QStringLiteral("Password"));
    Password->setMaxLength(static_cast<int>(engine::kPasswordPromptLength));
    Password->setEchoMode(QLineEdit::Password);
    // Every typed character shows as a star.
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    OkButton = new QPushButton(QStringLiteral("&Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    // Ok ends with 1 and Cancel with 2, while Escape ends with Qt's own 0; the hook therefore
    // tests for 1 alone.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    // Setting the layout on the dialog also makes it the parent of the widgets placed in it, so
    // they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    layout->addLayout(buttons);
    Password->setFocus();
    // The size must be settled before the move, since rect() supplies the half-width and
    // half-height for centring.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// The typed text is wiped from the edit before the dialog goes.
TPasswordDlg::~TPasswordDlg() { Password->clear(); }

void InstallQtPasswordPrompt() {
    platform::SetPasswordHook([](const platform::PasswordRequest& request) -> std::optional<std::string> {
        TPasswordDlg dialog(QApplication::activeWindow());
        // Escape or the close box count as Cancel.
        if (dialog.exec() != 1) return std::nullopt;
        std::string text = dialog.Password->text().toStdString();
        // This limit counts UTF-8 bytes, whereas the edit's counts characters: ten "é" are 20
        // bytes here.
        if (text.size() > request.maxLength) text.resize(request.maxLength);
        return text;
    });
}
