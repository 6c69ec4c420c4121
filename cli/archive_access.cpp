#include "archive_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command_table.h"
#include "commands.h"
#include "entry_selection.h"
#include "interrupt.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"
#include "terminal_text.h"

namespace cli {

int UsageError(const Options& options, const std::string& why) {
    std::fprintf(stderr, "tarvo-cli: %s\n", why.c_str());
    if (const CommandSpec* command = FindCommand(options.command))
        std::fprintf(stderr, "%s\n", UsageLine(*command).c_str());
    return kExitUsage;
}

void ErrorBox(const std::string& text) { ::MessageBox(nullptr, text, "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP); }

bool OpenArchive(engine::TZipFile& zip, const std::string& path) { return zip.Open(path) && zip.IsOpen; }

namespace {

constexpr const char kStreamOperand[] = "-";

// Copies what `from` holds to its end into `to`; false with errno. SIGINT
// and SIGTERM stop it also while it waits for a pipe.
bool CopyDescriptor(int from, int to) {
    std::vector<char> buffer(1 << 16);
    auto interrupted = [] { return errno == EINTR && InterruptSignal() != 0; };
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR && !interrupted()) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR && !interrupted()) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

}  // namespace

ArchiveOperand::ArchiveOperand(const std::string& operand, Use use) : path_(operand) {
    if (operand != kStreamOperand) return;
    stream_ = true;
    // An archive is no text for a terminal, and none comes from one.
    if (::isatty(use == Use::Read ? STDIN_FILENO : STDOUT_FILENO)) {
        std::fprintf(stderr, "tarvo-cli: -: standard %s is a terminal, not an archive\n",
                     use == Use::Read ? "input" : "output");
        ok_ = false;
        return;
    }
    const HFILE file = platform::CreateTempFile(path_, "FSY");
    if (file == HFILE_ERROR) {
        std::fprintf(stderr, "tarvo-cli: -: no temporary file can be made in %s\n", platform::TempDirectory().c_str());
        path_.clear();
        ok_ = false;
        return;
    }
    if (use == Use::Read) {
        errno = 0;
        ok_ = CopyDescriptor(STDIN_FILENO, platform::HostDescriptorOf(file));
        if (!ok_ && InterruptSignal() == 0)
            std::fprintf(stderr, "tarvo-cli: -: standard input cannot be read: %s\n", std::strerror(errno));
    }
    if (_lclose(file) != 0) ok_ = false;
}

ArchiveOperand::~ArchiveOperand() {
    if (stream_ && !path_.empty()) platform::DeleteFile(path_);
}

bool ArchiveOperand::CopyToOutput() const {
    const int file = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    errno = 0;
    const bool copied = file >= 0 && CopyDescriptor(file, STDOUT_FILENO);
    const int error = errno;
    if (file >= 0) ::close(file);
    if (!copied) std::fprintf(stderr, "tarvo-cli: -: the archive cannot be written to standard output: %s\n",
                              std::strerror(error ? error : EIO));
    return copied;
}

bool DataOnStandardOutput(const Options& options) {
    return options.Has("stdout") ||
           (options.command == "add" && !options.operands.empty() && options.operands[0] == kStreamOperand);
}

bool RefusesSpanned(const engine::TZipFile& zip) {
    if (!zip.Spanned) return false;
    std::fprintf(stderr, "Cannot update Spanned file !\n");
    return true;
}

bool RefusesDamagedDirectory(const engine::TZipFile& zip) {
    if (zip.CatalogueValid) return false;
    std::fprintf(stderr, "tarvo-cli: the central directory is damaged; rebuild the archive first\n");
    return true;
}

bool RefusesUpdate(const engine::TZipFile& zip) { return RefusesSpanned(zip) || RefusesDamagedDirectory(zip); }

std::optional<std::vector<std::size_t>> SelectedEntries(const engine::TZipFile& zip, const Options& options,
                                                        bool& complete) {
    const std::vector<std::string> named(options.operands.begin() + 1, options.operands.end());
    const std::optional<std::string> masks = options.Value("masks");
    Selection selection = SelectEntries(zip, named, masks);
    for (const std::string& operand : selection.unmatched)
        std::fprintf(stderr, "tarvo-cli: %s: no such entry in the archive\n", Printable(operand, false).c_str());
    complete = selection.unmatched.empty();
    // Every entry of an archive that has none is no entry asked for in vain.
    if (selection.indices.empty() && (!named.empty() || masks)) {
        ErrorBox("No files found !");
        return std::nullopt;
    }
    return std::move(selection.indices);
}

}  // namespace cli
