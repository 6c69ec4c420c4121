// tarvo-cli help [COMMAND]: the help of one command, or the overview.
#include <cstdio>

#include "command_table.h"
#include "commands.h"

namespace cli {

int RunHelp(const Options& options) {
    if (options.operands.empty()) {
        std::fputs(OverallHelp().c_str(), stdout);
        return kExitOk;
    }
    const CommandSpec* command = FindCommand(options.operands[0]);
    if (!command) {
        std::fprintf(stderr, "tarvo-cli: unknown command \"%s\"\nTry \"tarvo-cli --help\".\n",
                     options.operands[0].c_str());
        return kExitUsage;
    }
    std::fputs(CommandHelp(*command).c_str(), stdout);
    return kExitOk;
}

}  // namespace cli
