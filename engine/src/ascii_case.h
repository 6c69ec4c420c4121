// Case-blind handling of DOS names: only ASCII letters change case, so bytes of
// other code pages pass through as they are.
#pragma once

#include <string>

namespace engine {

inline std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether a file name ends in "EXE" in any case, as a self-extracting archive does.
inline bool EndsInExe(const std::string& name) {
    return name.size() >= 3 && UpperAscii(name.substr(name.size() - 3)) == "EXE";
}

}  // namespace engine
