// UTF-8 and the UTF-16 of the Windows API.
#pragma once

#include <string>

namespace sfx {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
// The system's text for an error code of GetLastError.
std::string SystemErrorText(unsigned long code);

}  // namespace sfx
