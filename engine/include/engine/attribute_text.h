// The seven-character attribute text of the info panel: "*rshaDV", "-" where unset.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

std::string AttributeText(bool encrypted, std::uint16_t attributes);

}  // namespace engine
