// tarvo-cli span a:ARCHIVE PATH... [--recurse] [--format] [--level N]
// [--no-paths] [--hidden] [--masks M] [--volume-label] [--encryption
// aes256|traditional]: a new archive spread over the diskettes of a drive.
#include <cstdio>

#include "add_arguments.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/file_list.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "thread_count.h"
#include "password_source.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/fat12/diskette_path.h"
#include "platform/zip_names.h"

namespace cli {

int RunSpan(const Options& options) {
    std::uint8_t level = 9;
    if (!ParseAddLevel(options, level)) return UsageError(options, "--level takes 1, 3, 6 or 9");
    engine::EncryptionKind encryption = engine::EncryptionKind::Traditional;
    if (!ParseEncryption(options, encryption)) return UsageError(options, "--encryption takes aes256 or traditional");
    unsigned threads = 1;
    if (!ParseThreads(options, threads)) return UsageError(options, kThreadsUsage);
    const auto password = GivenPassword(options);
    if (!password) return kExitUsage;
    const std::string archivePath = options.operands[0];
    auto target = platform::fat12::parseDiskettePath(archivePath);
    auto provider = platform::InstalledDiskettes();
    if (!target || target->path.empty() || !provider || !provider->Drive(target->drive)) {
        std::fprintf(stderr, "tarvo-cli: %s: a set is written to a mapped diskette drive (a:NAME.ZIP)\n",
                     archivePath.c_str());
        return kExitUsage;
    }

    std::optional<OperandFiles> listed = ListOperandFiles(options);  // stored as given, as add does
    if (!listed) return kExitFailed;
    engine::FileList& files = listed->files;

    engine::TZipFile zip;
    zip.Threads = threads;
    zip.ArchiveName = archivePath;
    zip.CompressionLevel = level;
    zip.Encryption = encryption;
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    EngineWatch watch(zip, options);
    const bool ok = zip.AddFilesSpanned(files, !options.Has("no-paths"), options.Has("format"),
                                        options.Has("volume-label"), password->text);
    const bool cancelled = zip.Cancel;
    if (ok && !cancelled) PrintAddedEntries(watch, zip, zip.Count());
    const bool everythingStored = ReportNotAdded(zip) && listed->everyOperandFound;
    zip.Close();
    if (!ok) {
        if (!cancelled) ErrorBox("Error packing file !");
        return kExitFailed;
    }
    std::printf("%zu files on %u diskettes\n", files.size(), static_cast<unsigned>(zip.CurrentDisk) + 1);
    return everythingStored ? kExitOk : kExitFailed;
}

}  // namespace cli
