// Volume labels as DOS keeps them: at most 11 bytes, upper case, no character
// that DOS refuses in a label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kVolumeLabelBytes = 11;

// The label for a text (UTF-8) the user gave: blanks around it dropped,
// letters upper-cased, cut to 11 characters. Nothing when it holds a
// character DOS refuses in labels; then `refused` is that character (UTF-8).
// Characters beyond ASCII are refused too: code page 437 could hold some,
// but the FAT checkers (fsck.fat) take a label byte from 80h for a damaged
// label and remove it. An empty result means no label.
std::optional<std::string> DosVolumeLabel(std::string_view text, std::string* refused = nullptr);

// The message that refuses a label for the character `refused`.
std::string RefusedLabelText(const std::string& refused);

}  // namespace platform
