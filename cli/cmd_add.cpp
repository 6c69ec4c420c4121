// tarvo-cli add ARCHIVE PATH... [--recurse] [--no-paths] [--level 1|3|6|9]
// [--password PW] [--update|--freshen] [--move] [--hidden] [--symlinks] [--masks M]
// [--volume-label] [--encryption aes256|traditional]: files, and directories
// listed with the masks, into the archive, which is created when missing.
#include <cstdio>

#include "add_arguments.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/file_list.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "password_source.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/zip_names.h"
#include "terminal_text.h"

namespace cli {
namespace {

// Links the listing followed or left out, named on stderr.
void ReportLink(const std::string& path, engine::LinkMet what) {
    const char* text = what == engine::LinkMet::Followed ? "a link, its file added"
                       : what == engine::LinkMet::ToFolder ? "a link to a folder, not added"
                                                           : "a link to nothing, not added";
    std::fprintf(stderr, "tarvo-cli: %s: %s (--symlinks stores links)\n", Printable(path, false).c_str(), text);
}

}  // namespace

int RunAdd(const Options& options) {
    std::uint8_t level = 9;
    const bool update = options.Has("update");
    const bool freshen = options.Has("freshen");
    if (!ParseAddLevel(options, level)) return UsageError(options, "--level takes 1, 3, 6 or 9");
    engine::EncryptionKind encryption = engine::EncryptionKind::Traditional;
    if (!ParseEncryption(options, encryption)) return UsageError(options, "--encryption takes aes256 or traditional");
    if (update && freshen) return UsageError(options, "--update and --freshen exclude each other");
    const auto password = GivenPassword(options);
    if (!password) return kExitUsage;
    const std::string archivePath = options.operands[0];
    const bool recurse = options.Has("recurse");
    const bool storePaths = !options.Has("no-paths");
    const std::uint8_t attributes = options.Has("hidden") ? engine::kListHiddenSystem : engine::kListFiles;
    const auto masks = engine::SplitMasks(options.Value("masks").value_or("*.*"));
    const bool storeLinks = options.Has("symlinks");
    engine::ListRule rule{storeLinks, ReportLink, {}};

    engine::FileList files;
    for (std::size_t i = 1; i < options.operands.size(); ++i) {
        // Paths are listed as given, so an entry is stored under the path the
        // user typed (relative ones stay relative; the engine drops "." and ".."
        // parts and an absolute path's leading "/"); a:NAME is a diskette path.
        const std::string& path = options.operands[i];
        // A link named here goes in as a link with --symlinks, else as what it leads to.
        const auto link = storeLinks ? engine::DescribeLink(path) : std::nullopt;
        auto found = link ? std::optional(link->Attributes) : platform::DosAttributesOf(path);
        if (!found) {
            std::fprintf(stderr, "tarvo-cli: %s: no such file or directory\n", options.operands[i].c_str());
            continue;
        }
        if (*found & platform::FA_DIRECTORY) {
            for (const auto& mask : masks) engine::BuildFileList(files, path, mask, recurse, attributes, {}, rule);
        } else {
            files.push_back({path, 0});
        }
    }
    if (files.empty()) {
        ErrorBox("No files found !");
        return kExitFailed;
    }

    engine::TZipFile zip;
    zip.CompressionLevel = level;
    // A new archive that gets nothing is not left behind.
    const bool created = !platform::FileExists(archivePath);
    if (created) {
        if (!zip.CreateNew(archivePath)) {
            std::fprintf(stderr, "tarvo-cli: cannot create %s\n", archivePath.c_str());
            return kExitUsage;
        }
        zip.Close();
    }
    if (!zip.Open(archivePath) || !zip.IsOpen) return kExitUsage;
    zip.CompressionLevel = level;
    zip.Encryption = encryption;
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    zip.StoreLinks = storeLinks;

    // An interrupt stops the add inside the file in hand; the archive stays
    // as it was and the temporary file goes.
    EngineWatch watch(zip, options);
    bool ok = zip.AddFiles(files, options.Has("move"), freshen, !update && !freshen, storePaths, update,
                           options.Has("volume-label"), *password);
    const bool cancelled = zip.Cancel;
    if (ok && !cancelled) PrintAddedEntries(watch, zip, files.size());
    zip.Close();
    if (created && (!ok || cancelled)) platform::DeleteFile(archivePath);
    if (!ok) {
        if (!cancelled) ErrorBox("Error packing files !");
        return kExitFailed;
    }
    if (cancelled) return kExitFailed;
    if (options.Has("move")) {
        for (const auto& kept : engine::DeleteListedFiles(files))
            std::fprintf(stderr, "tarvo-cli: %s: could not be deleted\n", kept.c_str());
    }
    return kExitOk;
}

}  // namespace cli
