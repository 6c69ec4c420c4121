// Code page 437 (the "OEM" set of the archives) and UTF-8 (the program's own set).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string Cp437ToUtf8(std::string_view bytes);
// Nothing when the text is no valid UTF-8 or holds a character CP437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);

}  // namespace platform
