// The user of the engine targets that run whole lists: every "cancel
// processing ?" gets No so that every entry is reached, an overwrite question
// gets `overwrite`, a password prompt "pw", a diskette prompt Cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace fuzz_support {

// Installed once per process.
inline void InstallQuietUser(int overwrite) {
    static const bool installed = [overwrite] {
        platform::SetMessageBoxHook([overwrite](const platform::MessageBoxRequest& r) {
            const unsigned buttons = r.type & MB_BUTTONS_MASK;
            if (buttons == MB_YESNOCANCEL) return overwrite;
            return buttons == MB_YESNO ? IDNO : IDOK;
        });
        platform::SetPasswordHook([](const platform::PasswordRequest&) { return std::optional<std::string>("pw"); });
        platform::SetDisketteHook([](const platform::DisketteRequest&) { return false; });
        return true;
    }();
    (void)installed;
}

}  // namespace fuzz_support
