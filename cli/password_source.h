// Where a command's passwords come from before the engine would prompt for
// one: the option itself (visible to other users in the process list), a file,
// an open descriptor, and for the plain --password also TARVO_PASSWORD.
// Nothing here ever writes a password anywhere.
#pragma once

#include <optional>
#include <string>

#include "options.h"
#include "platform/wiped_password.h"

namespace cli {

// The password of option NAME from --NAME PW, --NAME-file FILE (its first
// line) or --NAME-fd N (up to the first line feed); for "password" also the
// environment variable TARVO_PASSWORD. Empty when none is given: the engine
// then asks on the terminal, without echo, when it meets an encrypted entry.
// Nothing, with the reason on stderr, when the file or descriptor cannot be read.
std::optional<platform::WipedPassword> GivenPassword(const Options& options, const std::string& name = "password");

}  // namespace cli
