// Message boxes and questions: one process-wide hook, installed by each front end
// (the desktop program shows real dialogs, the command line writes to the terminal,
// tests record every box and answer from a script).
#pragma once

#include <functional>
#include <string>

#include "platform/winmsg.h"

// Button sets and icons, as the callers name them.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
// The second button (No, Cancel) is the default: the question is one that an
// unattended front end never answers Yes on the user's behalf.
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
// With MB_YESNOCANCEL: the question may also be answered for every file that
// follows ("Yes to all", "No to all"). A front end that offers no such buttons
// leaves the flag alone and answers Yes, No or Cancel.
inline constexpr unsigned MB_TOALL = 0x1000;
inline constexpr unsigned MB_BUTTONS_MASK = 0x000F;
inline constexpr unsigned MB_ICON_MASK = 0x00F0;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDYESTOALL = 20;
inline constexpr int IDNOTOALL = 21;

namespace platform {

// What a box shows; the owner is the window the box belongs to (may be null).
struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    unsigned type;  // buttons | icon
};

using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Installs the hook and returns the previous one. With no hook installed a box
// is written to stderr and answered with its safe answer (OK, No or Cancel).
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform

int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type);
