// tarvo-cli test ARCHIVE [NAME|PATTERN...]: expands the entries without
// writing and checks their CRCs.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "archive_access.h"
#include "commands.h"
#include "engine/fault_texts.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "thread_count.h"
#include "password_source.h"

namespace cli {

int RunTest(const Options& options) {
    unsigned threads = 1;
    if (!ParseThreads(options, threads)) return UsageError(options, kThreadsUsage);
    auto password = GivenPassword(options);
    if (!password) return kExitUsage;
    const ArchiveOperand archive(options.operands[0], ArchiveOperand::Use::Read);
    if (!archive.Ok()) return kExitUsage;
    engine::TZipFile zip;
    // Set before the archive is opened: a large directory is read on every core too.
    zip.Threads = threads;
    if (!OpenArchive(zip, archive.Path())) return kExitUsage;
    bool complete = true;
    const auto selected = SelectedEntries(zip, options, complete);
    if (!selected) return kExitFailed;
    const std::vector<std::size_t>& indices = *selected;

    engine::ExtractWorkList list;
    list.reserve(indices.size());
    for (std::size_t index : indices) list.push_back({std::string(), index, std::string()});
    bool ok = false;
    {
        EngineWatch watch(zip, options);
        if (watch.ShowsProgress()) {
            // The engine names the entry it tests by its name with "/" separators.
            std::unordered_map<std::string, std::uint64_t> bytes;
            for (std::size_t index : indices) {
                std::string name = zip.EntryName(index);
                std::replace(name.begin(), name.end(), '\\', '/');
                bytes.emplace(std::move(name), zip.EntrySize(index));
            }
            watch.PlanBytes(std::move(bytes));
        }
        ok = zip.ExtractList(nullptr, list, password->text, engine::kPasswordLength, true);
    }
    // A directory that could not be read completely is an error of the archive too.
    ok = ok && !zip.Cancel && zip.CatalogueValid;
    zip.Close();
    // Entries on a diskette that never came were not tested: no verdict on them.
    if (zip.DiskNotGiven) std::puts(engine::DiskNotGivenText(*zip.DiskNotGiven).c_str());
    else std::puts(ok ? "Zip file verified !" : "Zip file has errors !");
    return ok && complete ? kExitOk : kExitFailed;
}

}  // namespace cli
