// tarvo-cli span a:ARCHIVE PATH... [--recurse] [--format] [--level N]
// [--password PW]: a new archive spread over the diskettes of a drive.
#include <cstdio>

#include "add_arguments.h"
#include "cli_password.h"
#include "commands.h"
#include "engine/file_list.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/fat12/diskette_path.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"

namespace cli {
namespace {

const char kUsage[] =
    "usage: tarvo-cli span a:ARCHIVE PATH... [--recurse] [--format] [--level 1|3|6|9] [--password PW]\n";

}  // namespace

int RunSpan(const Options& options) {
    std::uint8_t level = 9;
    if (!ParseAddLevel(options, level)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (options.operands.size() < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string archivePath = options.operands[0];
    auto target = platform::fat12::parseDiskettePath(archivePath);
    auto provider = platform::InstalledDiskettes();
    if (!target || target->path.empty() || !provider || !provider->Drive(target->drive)) {
        std::fprintf(stderr, "tarvo-cli: %s: a set is written to a mapped diskette drive (a:NAME.ZIP)\n",
                     archivePath.c_str());
        return kExitUsage;
    }

    engine::FileList files;
    for (std::size_t i = 1; i < options.operands.size(); ++i) {
        const std::string& path = options.operands[i];  // stored as given, as add does
        auto found = platform::DosAttributesOf(path);
        if (!found) {
            std::fprintf(stderr, "tarvo-cli: %s: no such file or directory\n", options.operands[i].c_str());
            continue;
        }
        if (*found & platform::FA_DIRECTORY)
            engine::BuildFileList(files, path, "*.*", options.Has("recurse"), engine::kListFiles);
        else
            files.push_back({path, 0});
    }
    if (files.empty()) {
        ::MessageBox(nullptr, "No files found !", "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }

    engine::TZipFile zip;
    zip.ArchiveName = archivePath;
    zip.CompressionLevel = level;
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    const bool ok = zip.AddFilesSpanned(files, true, options.Has("format"), false, GivenPassword(options));
    zip.Close();
    if (!ok) {
        ::MessageBox(nullptr, "Error packing file !", "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }
    std::printf("%zu files on %u diskettes\n", files.size(), static_cast<unsigned>(zip.CurrentDisk) + 1);
    return kExitOk;
}

}  // namespace cli
