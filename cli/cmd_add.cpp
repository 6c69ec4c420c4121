// tarvo-cli add ARCHIVE PATH... [--recurse] [--no-paths] [--level 1|3|6|9]
// [--password PW] [--update|--freshen] [--move] [--hidden] [--symlinks] [--exclude P]...
// [--masks M] [--volume-label] [--encryption aes256|traditional] [--split SIZE]: files,
// and directories listed with the masks, into the archive, which is created when
// missing; with --split, a new archive in pieces of SIZE bytes.
#include <sys/stat.h>

#include <cstdio>
#include <unordered_map>

#include "add_arguments.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/file_list.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "thread_count.h"
#include "password_source.h"
#include "platform/attributes.h"
#include "platform/fat12/diskette_path.h"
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

bool EndsWithZip(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(c | 0x20);
    return end == ".zip";
}

// With --move, the files that went in are deleted.
void MoveAddedFiles(const Options& options, engine::FileList& files) {
    if (!options.Has("move")) return;
    for (const auto& kept : engine::DeleteListedFiles(files))
        std::fprintf(stderr, "tarvo-cli: %s: could not be deleted\n", kept.c_str());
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
    unsigned threads = 1;
    if (!ParseThreads(options, threads)) return UsageError(options, kThreadsUsage);
    std::uint64_t splitSize = 0;
    if (!ParseSplitSize(options, splitSize))
        return UsageError(options, "--split takes a size from 64k to 4g - 1 (k, m, g: KiB, MiB, GiB)");
    const ArchiveOperand archive(options.operands[0], ArchiveOperand::Use::Write);
    if (!archive.Ok()) return kExitUsage;
    const std::string& archivePath = archive.Path();
    if (splitSize > 0) {
        if (update || freshen) return UsageError(options, "--split writes a new archive: no --update or --freshen");
        if (options.Has("symlinks")) return UsageError(options, "--split stores no links: no --symlinks");
        if (!EndsWithZip(archivePath)) return UsageError(options, "--split needs an archive name ending in .zip");
        if (platform::fat12::hasDriveLetter(archivePath))
            return UsageError(options, "--split writes host files; a set of diskettes is written by span");
        if (platform::FileExists(archivePath)) {
            std::fprintf(stderr, "tarvo-cli: %s exists; --split writes a new archive\n", archivePath.c_str());
            return kExitUsage;
        }
    }
    const auto password = GivenPassword(options);
    if (!password) return kExitUsage;
    const bool storePaths = !options.Has("no-paths");
    const bool storeLinks = options.Has("symlinks");

    // Paths are stored as given; the engine drops "." and ".." parts and an
    // absolute path's leading "/".
    std::optional<OperandFiles> listed = ListOperandFiles(options);
    if (!listed) return kExitFailed;
    engine::FileList& files = listed->files;

    engine::TZipFile zip;
    zip.Threads = threads;
    zip.CompressionLevel = level;
    if (splitSize > 0) {
        zip.Encryption = encryption;
        zip.SetOsType(platform::ZIP_HOST_UNIX);
        zip.ArchiveName = archivePath;
        zip.SplitSize = splitSize;
        EngineWatch watch(zip, options);
        // Written as a set is: its pieces are the set's diskettes.
        const bool ok = zip.AddFilesSpanned(files, storePaths, false, options.Has("volume-label"), password->text);
        const bool cancelled = zip.Cancel;
        if (ok && !cancelled) PrintAddedEntries(watch, zip, zip.Count());
        const bool everythingStored = ReportNotAdded(zip) && listed->everyOperandFound;
        zip.Close();
        if (!ok) {
            if (!cancelled) ErrorBox("Error packing files !");
            return kExitFailed;
        }
        MoveAddedFiles(options, files);
        return everythingStored ? kExitOk : kExitFailed;
    }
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
    const bool everythingStored = ReportNotAdded(zip) && listed->everyOperandFound;
    const bool nothingToDo = zip.NothingToDo;
    zip.Close();
    // `files` holds what went in: a new archive that got nothing goes again.
    if (created && (!ok || cancelled || files.empty())) platform::DeleteFile(archivePath);
    if (!ok) {
        // Nothing to do is no error, though nothing was added either.
        if (!cancelled && !nothingToDo) ErrorBox("Error packing files !");
        return kExitFailed;
    }
    if (cancelled) return kExitFailed;
    // Files are moved only once the archive is where it goes.
    if (archive.IsStream() && !files.empty() && !archive.CopyToOutput()) return kExitFailed;
    MoveAddedFiles(options, files);
    return everythingStored ? kExitOk : kExitFailed;
}

}  // namespace cli
