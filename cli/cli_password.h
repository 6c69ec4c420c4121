// Where a command's password comes from before the engine would prompt for it.
#pragma once

#include <cstdlib>
#include <string>

#include "options.h"

namespace cli {

// --password, else the environment variable TARVO_PASSWORD, else empty (the
// engine then asks on the terminal, without echo, when it meets an encrypted entry).
inline std::string GivenPassword(const Options& options) {
    if (auto given = options.Value("password")) return *given;
    if (const char* env = std::getenv("TARVO_PASSWORD")) return env;
    return std::string();
}

}  // namespace cli
