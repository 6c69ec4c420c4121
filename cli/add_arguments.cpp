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

bool ParseEncryption(const Options& options, engine::EncryptionKind& kind) {
    auto value = options.Value("encryption");
    if (!value) return true;
    if (*value == "aes256") kind = engine::EncryptionKind::Aes256;
    else if (*value == "traditional") kind = engine::EncryptionKind::Traditional;
    else return false;
    return true;
}

}  // namespace cli
