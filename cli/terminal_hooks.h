// The engine's boxes and prompts on a terminal: texts go to stderr as they
// stand; questions are asked when there is a terminal, otherwise they get their
// safe answer; --yes answers Yes or OK to all of them. At the diskette prompt
// of a drive of image files the user may also name another image file, which
// is put into the drive.
#pragma once

namespace cli {

void InstallTerminalHooks(bool answerYes);

}  // namespace cli
