// tarvo-cli: parses a command line against the command table and runs the command.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "command_table.h"
#include "commands.h"
#include "diskette_drives.h"
#include "engine/errors.h"
#include "interrupt.h"
#include "options.h"
#include "terminal_hooks.h"

namespace {

int RunCommand(const cli::CommandSpec& command, const cli::Options& options) {
    std::optional<cli::InterruptGuard> guard;
    if (command.cancellable) guard.emplace(!options.Has("stdout"));
    int status = cli::kExitFailed;
    try {
        status = command.run(options);
    } catch (const engine::ETMemAllocFailed& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvo-cli: %s\n", e.what());
    }
    if (const int signal = cli::InterruptSignal(); guard && signal != 0) {
        std::fprintf(stderr, "tarvo-cli: interrupted\n");
        return cli::InterruptedExitStatus(signal);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error, named;
    auto options = cli::ParseOptions(argc - 1, argv + 1, error, named);
    const cli::CommandSpec* command = cli::FindCommand(named);
    if (!options) {
        std::fprintf(stderr, "tarvo-cli: %s\n", error.c_str());
        if (command && std::string(command->name) != "help")
            std::fprintf(stderr, "%s\nTry \"tarvo-cli help %s\".\n", cli::UsageLine(*command).c_str(), command->name);
        else
            std::fputs("Try \"tarvo-cli --help\".\n", stderr);
        return cli::kExitUsage;
    }
    if (options->version) {
        std::fputs(cli::VersionText().c_str(), stdout);
        return cli::kExitOk;
    }
    if (options->help) {
        std::fputs(command ? cli::CommandHelp(*command).c_str() : cli::OverallHelp().c_str(), stdout);
        return cli::kExitOk;
    }
    if (!command) {
        std::fputs(cli::OverallHelp().c_str(), stderr);
        return cli::kExitUsage;
    }
    cli::InstallTerminalHooks(options->Has("yes"));
    cli::InstallDisketteDrives(options->Has("yes"));
    return RunCommand(*command, *options);
}
