// tarvo-cli add ARCHIVE PATH... [--recurse] [--no-paths] [--level 1|3|6|9]
// [--password PW] [--update|--freshen] [--move] [--hidden] [--symlinks] [--exclude P]...
// [--masks M] [--volume-label] [--encryption aes256|traditional]: files, and directories
// listed with the masks, into the archive, which is created when missing.
#include <sys/stat.h>

#include <cstdio>
#include <unordered_map>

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

namespace cli {
namespace {

// What each listed file holds, by its path: the progress line's measure of the whole add.
std::unordered_map<std::string, std::uint64_t> BytesOfFiles(const engine::FileList& files, bool storeLinks) {
    std::unordered_map<std::string, std::uint64_t> bytes;
    bytes.reserve(files.size());
    for (const auto& item : files) {
        struct stat st {};
        const bool found = (storeLinks ? ::lstat(item.Path.c_str(), &st) : ::stat(item.Path.c_str(), &st)) == 0;
        bytes.emplace(item.Path, found && !S_ISDIR(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0);
    }
    return bytes;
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
    const ArchiveOperand archive(options.operands[0], ArchiveOperand::Use::Write);
    if (!archive.Ok()) return kExitUsage;
    const std::string& archivePath = archive.Path();
    const bool storePaths = !options.Has("no-paths");
    const bool storeLinks = options.Has("symlinks");

    // Paths are stored as given; the engine drops "." and ".." parts and an
    // absolute path's leading "/".
    engine::FileList files;
    const bool everyOperandFound = ListOperandFiles(options, files);
    if (files.empty()) {
        ErrorBox("No files found !");
        return kExitFailed;
    }

    engine::TZipFile zip;
    zip.CompressionLevel = level;
    // A new archive that gets nothing is not left behind.
    const bool created = archive.IsStream() || !platform::FileExists(archivePath);
    if (created) {
        if (!zip.CreateNew(archivePath)) {
            std::fprintf(stderr, "tarvo-cli: cannot create %s\n", archivePath.c_str());
            return kExitUsage;
        }
        zip.Close();
    }
    if (!zip.Open(archivePath) || !zip.IsOpen) return kExitUsage;
    if (RefusesSpanned(zip)) return kExitFailed;
    zip.CompressionLevel = level;
    zip.Encryption = encryption;
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    zip.StoreLinks = storeLinks;

    // An interrupt stops the add inside the file in hand; the archive stays
    // as it was and the temporary file goes.
    EngineWatch watch(zip, options);
    if (watch.ShowsProgress()) watch.PlanBytes(BytesOfFiles(files, storeLinks));
    bool ok = zip.AddFiles(files, options.Has("move"), freshen, !update && !freshen, storePaths, update,
                           options.Has("volume-label"), password->text);
    const bool cancelled = zip.Cancel;
    if (ok && !cancelled) PrintAddedEntries(watch, zip, files.size());
    // Every file named or listed that did not go in is named; the rest went in.
    for (const std::string& notAdded : zip.NotAdded) ErrorBox(notAdded);
    const bool everythingStored = everyOperandFound && zip.NotAdded.empty();
    const bool nothingToDo = zip.NothingToDo;
    zip.Close();
    if (created && (!ok || cancelled)) platform::DeleteFile(archivePath);
    if (!ok) {
        // Nothing to do is no error, though nothing was added either.
        if (!cancelled && !nothingToDo) ErrorBox("Error packing files !");
        return kExitFailed;
    }
    if (cancelled) return kExitFailed;
    // Files are moved only once the archive is where it goes.
    if (archive.IsStream() && !archive.CopyToOutput()) return kExitFailed;
    if (options.Has("move")) {
        for (const auto& kept : engine::DeleteListedFiles(files))
            std::fprintf(stderr, "tarvo-cli: %s: could not be deleted\n", kept.c_str());
    }
    return everythingStored ? kExitOk : kExitFailed;
}

}  // namespace cli
