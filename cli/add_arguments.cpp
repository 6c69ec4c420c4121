#include "add_arguments.h"

#include <cstdio>
#include <string>

#include "archive_access.h"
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

std::optional<OperandFiles> ListOperandFiles(const Options& options) {
    const bool recurse = options.Has("recurse");
    const std::uint8_t attributes = options.Has("hidden") ? engine::kListHiddenSystem : engine::kListFiles;
    const auto masks = engine::SplitMasks(options.Value("masks").value_or("*.*"));
    OperandFiles listed;
    for (std::size_t i = 1; i < options.operands.size(); ++i) {
        const std::string& path = options.operands[i];
        auto found = platform::DosAttributesOf(path);
        if (!found) {
            std::fprintf(stderr, "tarvo-cli: %s: no such file or directory\n", path.c_str());
            listed.everyOperandFound = false;
            continue;
        }
        if (*found & platform::FA_DIRECTORY) {
            for (const auto& mask : masks) engine::BuildFileList(listed.files, path, mask, recurse, attributes);
        } else {
            listed.files.push_back({path, engine::kFileObject});
        }
    }
    if (listed.files.empty()) {
        ErrorBox("No files found !");
        return std::nullopt;
    }
    return listed;
}

bool ReportNotAdded(const engine::TZipFile& zip) {
    for (const std::string& notAdded : zip.NotAdded) ErrorBox(notAdded);
    return zip.NotAdded.empty();
}

}  // namespace cli
