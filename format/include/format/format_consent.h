// A diskette that holds files is formatted only after the user, asked with
// its label and its files named, said Yes: a wrong diskette at a prompt must
// never cost what is on it.
#pragma once

#include <string>

#include "platform/diskette_provider.h"
#include "platform/winmsg.h"

namespace format {

// The question asked before such a diskette is formatted.
std::string FormatOverFilesQuestion(char drive, const platform::DisketteContents& contents);

// True when the diskette in `drive` may be formatted: it holds no file, or
// the user answered Yes to the question (a question whose default is No,
// which no front end answers on the user's behalf), or `confirmed`, when the
// user's own command named the drive to be formatted and answered it already.
bool ConsentToFormat(HWND owner, char drive, bool confirmed = false);

}  // namespace format
