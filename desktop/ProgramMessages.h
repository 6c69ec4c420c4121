// The desktop program's own messages, numbered on from the user base as the
// codec libraries' are (platform/winmsg.h). Within the program each is a queued
// call of its handler; the hand-over also travels to the running program as
// its number.
#pragma once

#include "platform/winmsg.h"

// To an archive window: open the archive comment editor (what a window opened
// on an archive with a comment gets when the ShowComment setting asks).
inline constexpr platform::UINT kOpenEditorMessage = WM_USER + 1;
// To the frame: add the files dropped from the file manager to an archive.
inline constexpr platform::UINT kDroppedFilesMessage = WM_USER + 6;
// To the frame: open the archive that a later start hands over.
inline constexpr platform::UINT kHandOverMessage = WM_USER + 7;
