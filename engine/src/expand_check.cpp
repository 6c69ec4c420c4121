// The tests of whether an entry's data can be expanded, with their texts.
#include "engine/expand_check.h"

#include "engine/aes_format.h"
#include "engine/codec_bridge.h"
#include "engine/fault_texts.h"

namespace engine {
namespace {

// The methods the format gives a number to, from stored to PPMd.
bool FormatDefinesMethod(std::uint16_t method) {
    return method <= 20 || (method >= 93 && method <= 98);
}

std::optional<std::string> RefusalText(const TZipEntry& entry, bool (*known)(std::uint16_t)) {
    // The name is made only for a refusal: every entry of a list is asked.
    auto name = [&] { return SlashedName(entry.DisplayName()); };
    // AES entries hold their real method in their field.
    if (UsesStrongEncryption(entry)) return "Strong encryption is not supported : " + name() + " !";
    const std::uint16_t method = ExpandedMethod(entry);
    if (!known(method)) return "Compression method not supported (" + std::to_string(method) + ") : " + name() + " !";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UnexpandableText(const TZipEntry& entry) { return RefusalText(entry, CanExpandMethod); }

std::optional<std::string> UnknownFormText(const TZipEntry& entry) { return RefusalText(entry, FormatDefinesMethod); }

}  // namespace engine
