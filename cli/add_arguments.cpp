#include "add_arguments.h"

#include <string>

namespace cli {

bool ParseAddLevel(const Options& options, std::uint8_t& level) {
    auto value = options.Value("level");
    if (!value) return true;
    if (*value == "1" || *value == "3" || *value == "6" || *value == "9") {
        level = static_cast<std::uint8_t>(std::stoi(*value));
        return true;
    }
    return false;
}

}  // namespace cli
