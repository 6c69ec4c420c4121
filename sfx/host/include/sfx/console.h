// The console of a self-extractor: messages, questions and the password prompt.
// Text is UTF-8 on both systems.
#pragma once

#include <optional>
#include <string>

namespace sfx::console {

void Out(const std::string& text);    // standard output
void Error(const std::string& text);  // standard error

// A line typed after `prompt`, without its line end; nothing at the end of the input.
std::optional<std::string> Ask(const std::string& prompt);
// The same without echo when the input is a terminal.
std::optional<std::string> AskSecret(const std::string& prompt);

// Called once before the program ends: a console window that was opened only
// for this program stays open until the user has read it.
void Linger();

}  // namespace sfx::console
