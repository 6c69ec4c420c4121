// tarvo-cli extract ARCHIVE [NAME|PATTERN...] [--to DIR] [--masks M]
// [--overwrite always|newer|ask] [--stdout]: the entries named (or all) with
// their relative paths below DIR, or their bytes on standard output.
#include <unistd.h>

#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "engine/fault_texts.h"
#include "engine/zip_file.h"
#include "engine_watch.h"
#include "thread_count.h"
#include "password_source.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace cli {
namespace {

bool OverwriteModeOf(const Options& options, std::uint8_t& mode) {
    auto value = options.Value("overwrite");
    if (!value || *value == "ask") mode = 2;
    else if (*value == "always") mode = 0;
    else if (*value == "newer") mode = 1;
    else return false;
    return true;
}

// Without a terminal the overwrite question (the only Yes/No/Cancel one) skips
// the file rather than cancelling the whole extraction.
class SkipWithoutTerminal {
public:
    explicit SkipWithoutTerminal(bool answerYes) {
        const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
        previous_ = platform::SetMessageBoxHook(nullptr);
        platform::MessageBoxHook inner = previous_;
        platform::SetMessageBoxHook([inner, interactive, answerYes](const platform::MessageBoxRequest& r) {
            if ((r.type & MB_BUTTONS_MASK) == MB_YESNOCANCEL && !interactive && !answerYes) {
                if (inner) inner({r.owner, r.text, r.caption, MB_OK});
                return IDNO;
            }
            return inner ? inner(r) : IDNO;
        });
    }
    ~SkipWithoutTerminal() { platform::SetMessageBoxHook(previous_); }
    SkipWithoutTerminal(const SkipWithoutTerminal&) = delete;
    SkipWithoutTerminal& operator=(const SkipWithoutTerminal&) = delete;

private:
    platform::MessageBoxHook previous_;
};

// Standard output as a handle the engine writes through; closed at the end.
class StandardOutput {
public:
    StandardOutput() : handle_(platform::RegisterHandle(platform::WrapHostDescriptor(::dup(STDOUT_FILENO)))) {}
    ~StandardOutput() {
        if (handle_ != HFILE_ERROR) _lclose(handle_);
    }
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    HFILE Handle() const { return handle_; }

private:
    HFILE handle_;
};

}  // namespace

int RunExtract(const Options& options) {
    std::uint8_t mode = 2;
    if (!OverwriteModeOf(options, mode)) return UsageError(options, "--overwrite takes always, newer or ask");
    const bool toStdout = options.Has("stdout");
    if (toStdout && options.Value("to")) return UsageError(options, "--stdout and --to exclude each other");
    unsigned threads = 1;
    if (!ParseThreads(options, threads)) return UsageError(options, kThreadsUsage);
    auto password = GivenPassword(options);
    if (!password) return kExitUsage;
    SkipWithoutTerminal overwriteAnswers(options.Has("yes"));
    const ArchiveOperand archive(options.operands[0], ArchiveOperand::Use::Read);
    if (!archive.Ok()) return kExitUsage;
    engine::TZipFile zip;
    zip.Threads = threads;
    if (!OpenArchive(zip, archive.Path())) return kExitUsage;
    zip.OverwriteMode = mode;
    bool complete = true;
    const auto selected = SelectedEntries(zip, options, complete);
    if (!selected) return kExitFailed;
    const std::vector<std::size_t>& indices = *selected;

    std::optional<StandardOutput> out;
    if (toStdout) {
        out.emplace();
        if (out->Handle() == HFILE_ERROR) {
            std::fprintf(stderr, "tarvo-cli: cannot write to standard output\n");
            return kExitFailed;
        }
    }
    const std::string root = engine::ExtractRoot(options.Value("to").value_or("."));
    engine::ExtractWorkList work;
    work.reserve(indices.size());
    for (std::size_t index : indices) {
        work.push_back(engine::ExtractItemBelow(root, zip.EntryHostName(index), index));
        if (out) work.back().Output = out->Handle();
    }
    bool ok = false;
    {
        EngineWatch watch(zip, options);
        ok = zip.ExtractList(nullptr, work, password->text, engine::kPasswordLength, false);
    }
    ok = ok && !zip.Cancel && zip.CatalogueValid;
    zip.Close();
    if (zip.DiskNotGiven) ErrorBox(engine::DiskNotGivenText(*zip.DiskNotGiven));
    return ok && complete ? kExitOk : kExitFailed;
}

}  // namespace cli
