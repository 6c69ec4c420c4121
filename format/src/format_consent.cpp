#include "format/format_consent.h"

#include "format/diskette.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace format {
namespace {

// More names would make a box taller than the screen.
constexpr std::size_t kNamesShown = 8;

}  // namespace

std::string FormatOverFilesQuestion(char drive, const platform::DisketteContents& contents) {
    std::string text = std::string("The diskette in drive ") + drive + ": ";
    text += contents.label.empty() ? "without label" : "labelled \"" + platform::Cp437ToUtf8(contents.label) + "\"";
    text += " holds files : ";
    for (std::size_t i = 0; i < contents.names.size() && i < kNamesShown; ++i)
        text += (i ? ", " : "") + platform::Cp437ToUtf8(contents.names[i]);
    if (contents.names.size() > kNamesShown) text += ", ... (" + std::to_string(contents.names.size()) + " in all)";
    return text + "\r\n\r\nFormat it and erase them ?";
}

bool ConsentToFormat(HWND owner, char drive, bool confirmed) {
    const auto contents = platform::DisketteContentsOf(std::string(1, drive) + ":\\");
    if (!contents || contents->names.empty() || confirmed) return true;
    return MessageBox(owner, FormatOverFilesQuestion(drive, *contents), kFormatCaption,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace format
