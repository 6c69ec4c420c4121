#include "add_arguments.h"

#include <filesystem>
#include <system_error>

namespace cli {

std::string FullHostPath(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::string text = full.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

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
