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
// `bytes` as valid UTF-8: every byte that begins no character becomes U+FFFD.
std::string Utf8WithReplacements(std::string_view bytes);
// Decodes the UTF-8 character at text[i] into `out` and moves i past it; false,
// with i unchanged, for malformed, overlong or surrogate forms.
bool NextCodePoint(std::string_view text, std::size_t& i, char32_t& out);

}  // namespace platform
