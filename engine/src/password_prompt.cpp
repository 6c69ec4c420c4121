// Asking for the password of an encrypted entry.
#include "engine/zip_file.h"
#include "platform/prompts.h"
#include "platform/wiped_password.h"

namespace engine {

void TZipFile::AskPassword(std::string& password, std::size_t maxLength) {
    // The answer's own copy goes with the call; only `password` keeps the text.
    platform::WipedPassword answer(platform::AskPasswordText({ParentWindow, maxLength}).value_or(std::string()));
    password.assign(answer.text, 0, maxLength);
}

}  // namespace engine
