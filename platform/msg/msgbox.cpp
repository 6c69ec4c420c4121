#include "platform/msgbox.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

MessageBoxHook& InstalledHook() {
    static MessageBoxHook hook;
    return hook;
}

int SafeAnswer(unsigned type) {
    switch (type & MB_BUTTONS_MASK) {
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(InstalledHook(), std::move(hook));
}

}  // namespace platform

int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned type) {
    const auto& hook = platform::InstalledHook();
    if (hook) return hook(platform::MessageBoxRequest{owner, text, caption, type});
    std::fputs((caption + ": " + text + "\n").c_str(), stderr);
    return platform::SafeAnswer(type);
}
