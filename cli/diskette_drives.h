// The diskette drives of tarvo-cli: the [Drives] mapping of the settings file
// behind a: and b:, the formatter the spanning prompt may run, and a stop for
// prompts that an unattended --yes would otherwise repeat for ever.
#pragma once

namespace cli {

void InstallDisketteDrives(bool answerYes);

// Formats the diskette in `drive` at a size code (360, 720, 122, 144), quick
// when asked (quickOnly) or, with `preferQuick`, whenever the diskette allows
// it; `label` empty for none. Shows "Could not format Drive !" on failure.
// A diskette that holds files is formatted only when the user says Yes to the
// question naming them, or when `confirmed` (the user's command named the
// drive and said --yes).
bool FormatDiskette(char drive, unsigned sizeCode, bool quickOnly, bool preferQuick, const char* label,
                    bool confirmed);

}  // namespace cli
