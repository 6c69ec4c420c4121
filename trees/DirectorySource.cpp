#include "DirectorySource.h"

#include <filesystem>
#include <system_error>

std::vector<DirectoryEntry> HostDirectorySource::Read(const QString& directory) {
    namespace fs = std::filesystem;
    std::vector<DirectoryEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(fs::path(directory.toStdString()), fs::directory_options::skip_permission_denied, ec);
    if (ec) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        entries.push_back({QString::fromStdString(it->path().filename().string()), isDirectory && !typeError});
    }
    return entries;
}
