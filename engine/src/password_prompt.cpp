// Asking for the password of an encrypted entry.
#include "engine/zip_file.h"
#include "platform/prompts.h"

namespace engine {

void TZipFile::AskPassword(std::string& password, std::size_t maxLength) {
    auto answer = platform::AskPasswordText({ParentWindow, maxLength});
    password = answer.value_or(std::string());
    if (password.size() > maxLength) password.resize(maxLength);
}

}  // namespace engine
