// The interactive hooks beside the message box: the password prompt, the
// diskette prompt, the diskette formatter and the yield routine. Each front end
// installs its own; the defaults never block.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/winmsg.h"

namespace platform {

struct PasswordRequest {
    HWND owner;
    std::size_t maxLength;
};
// The entered text (cut to maxLength by the caller), or nothing when cancelled.
using PasswordHook = std::function<std::optional<std::string>(const PasswordRequest&)>;
PasswordHook SetPasswordHook(PasswordHook hook);
std::optional<std::string> AskPasswordText(const PasswordRequest& request);

struct DisketteRequest {
    HWND owner;
    char drive;        // 'A' or 'B'
    unsigned disk;     // 0-based diskette index
    bool readMode;
    std::string text;  // the prompt as the engine words it
    std::string caption;
};
// True when the user confirmed (the diskette is in place), false when cancelled.
// The default asks with an OK/Cancel message box.
using DisketteHook = std::function<bool(const DisketteRequest&)>;
DisketteHook SetDisketteHook(DisketteHook hook);
bool AskDiskette(const DisketteRequest& request);

// Shows the diskette formatter for a drive with a label pre-set; true when it
// formatted. A drive's image that does not exist yet is the formatter's to
// make, of the size it formats. The default formats nothing.
using FormatterHook = std::function<bool(char drive, const std::string& label)>;
FormatterHook SetFormatterHook(FormatterHook hook);
bool RunFormatter(char drive, const std::string& label);

// Lets pending events run during long operations. The default does nothing.
using YieldHook = std::function<void()>;
YieldHook SetYieldHook(YieldHook hook);
void YieldMessages();

}  // namespace platform
