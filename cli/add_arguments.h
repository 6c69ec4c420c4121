// Arguments shared by the commands that put files into an archive (add, span).
#pragma once

#include <cstdint>
#include <string>

#include "options.h"

namespace cli {

// --level 1|3|6|9 into `level` (left as it is when the option is absent);
// false for any other value.
bool ParseAddLevel(const Options& options, std::uint8_t& level);

}  // namespace cli
