// tarvo-cli: dispatches a command line to its command.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "diskette_drives.h"
#include "options.h"
#include "terminal_hooks.h"

namespace {

const char kHelp[] =
    "usage: tarvo-cli COMMAND ARGUMENTS [OPTIONS]   (options may come before or after operands)\n"
    "\n"
    "  list ARCHIVE\n"
    "      one line per entry in catalogue order, tab-separated, no header:\n"
    "      index name size packed method date time attr crc\n"
    "  test ARCHIVE [--password PW]\n"
    "      prints \"Zip file verified !\" (exit 0) or \"Zip file has errors !\" (exit 1)\n"
    "  extract ARCHIVE [--to DIR] [--masks \"*.TXT;*.ME\"] [--overwrite always|newer|ask]\n"
    "          [--password PW] [--yes]\n"
    "      every entry (or those matching the masks), paths kept below DIR (default: .)\n"
    "  add ARCHIVE PATH... [--recurse] [--no-paths] [--level 1|3|6|9] [--password PW]\n"
    "          [--update|--freshen] [--move] [--hidden] [--masks M] [--volume-label]\n"
    "      directories are listed with the masks (default *.*); the archive is created when missing\n"
    "  delete ARCHIVE MASK...\n"
    "  rebuild ARCHIVE\n"
    "      rebuilds from the local headers, also when the end record is missing\n"
    "  sort ARCHIVE\n"
    "  recompress ARCHIVE --level N [--old-password PW] [--new-password PW]\n"
    "  comment ARCHIVE [--set TEXT|--from FILE|--clear]\n"
    "  entry-comment ARCHIVE NAME [--set TEXT|--clear]\n"
    "  span a:ARCHIVE PATH... [--recurse] [--format] [--level N] [--password PW]\n"
    "  format a: --size 360|720|122|144 [--quick] [--label TEXT]\n"
    "\n"
    "Passwords come from --password, the environment variable TARVO_PASSWORD or the terminal.\n"
    "Questions are asked on the terminal; without one they get their safe answer (No, skip,\n"
    "cancel). --yes answers Yes or OK to every question and diskette prompt.\n"
    "A file on a diskette drive is named a:NAME.ZIP or A:\\DIR\\NAME.ZIP.\n"
    "Exit status: 0 success, 1 the operation failed or found errors, 2 bad usage or the\n"
    "archive cannot be opened.\n";

struct CommandEntry {
    const char* name;
    int (*run)(const cli::Options&);
};

// One line per command.
const CommandEntry kCommands[] = {
    {"list", cli::RunList},
    {"test", cli::RunTest},
    {"extract", cli::RunExtract},
    {"add", cli::RunAdd},
    {"delete", cli::RunDelete},
    {"rebuild", cli::RunRebuild},
    {"sort", cli::RunSort},
    {"recompress", cli::RunRecompress},
    {"comment", cli::RunComment},
    {"entry-comment", cli::RunEntryComment},
    {"span", cli::RunSpan},
    {"format", cli::RunFormat},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::puts("tarvo-cli 1.8");
        return cli::kExitOk;
    }
    std::string error;
    auto options = cli::ParseOptions(argc - 1, argv + 1, error);
    if (!options) {
        std::fprintf(stderr, "tarvo-cli: %s\n%s", error.c_str(), kHelp);
        return cli::kExitUsage;
    }
    if (options->help) {
        std::fputs(kHelp, stdout);
        return cli::kExitOk;
    }
    if (options->command.empty()) {
        std::fputs(kHelp, stderr);
        return cli::kExitUsage;
    }
    cli::InstallTerminalHooks(options->Has("yes"));
    cli::InstallDisketteDrives(options->Has("yes"));
    for (const auto& command : kCommands) {
        if (options->command != command.name) continue;
        try {
            return command.run(*options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return cli::kExitFailed;
        }
    }
    std::fprintf(stderr, "tarvo-cli: unknown command \"%s\"\n%s", options->command.c_str(), kHelp);
    return cli::kExitUsage;
}
