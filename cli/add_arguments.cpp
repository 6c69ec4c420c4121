#include "add_arguments.h"

#include <cstdio>
#include <string>

#include "engine/file_list.h"
#include "platform/attributes.h"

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

bool ParseSplitSize(const Options& options, std::uint64_t& size) {
    auto value = options.Value("split");
    if (!value) return true;
    std::uint64_t number = 0;
    std::size_t i = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>((*value)[i] - '0');
        if (number > kLargestPiece) return false;
    }
    if (i == 0) return false;
    unsigned shift = 0;
    if (i + 1 == value->size()) {
        switch ((*value)[i] | 0x20) {
            case 'k': shift = 10; break;
            case 'm': shift = 20; break;
            case 'g': shift = 30; break;
            default: return false;
        }
    } else if (i != value->size()) {
        return false;
    }
    if (number > (kLargestPiece >> shift)) return false;
    number <<= shift;
    if (number < engine::TZipFile::kSmallestPiece) return false;
    size = number;
    return true;
}

bool ListOperandFiles(const Options& options, engine::FileList& files) {
    const bool recurse = options.Has("recurse");
    const std::uint8_t attributes = options.Has("hidden") ? engine::kListHiddenSystem : engine::kListFiles;
    const auto masks = engine::SplitMasks(options.Value("masks").value_or("*.*"));
    bool everyOperandFound = true;
    for (std::size_t i = 1; i < options.operands.size(); ++i) {
        const std::string& path = options.operands[i];
        auto found = platform::DosAttributesOf(path);
        if (!found) {
            std::fprintf(stderr, "tarvo-cli: %s: no such file or directory\n", path.c_str());
            everyOperandFound = false;
            continue;
        }
        if (*found & platform::FA_DIRECTORY) {
            for (const auto& mask : masks) engine::BuildFileList(files, path, mask, recurse, attributes);
        } else {
            files.push_back({path, 0});
        }
    }
    return everyOperandFound;
}

}  // namespace cli
