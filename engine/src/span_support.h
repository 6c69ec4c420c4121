// The labels of a diskette set and the prompts between its diskettes.
#pragma once

#include <string>

namespace engine {

// Diskettes 1 to 999 can carry a label; indices are 0-based.
inline constexpr unsigned kLastLabelledDisk = 998;

// "001" for index 0.
std::string DiskNumberDigits(unsigned disk);
// The label as a directory search names it: "PKBACK#.001".
std::string DisketteLabelFileName(unsigned disk);
// The label as the formatter writes it: "PKBACK# 001".
std::string DisketteLabelText(unsigned disk);

}  // namespace engine
