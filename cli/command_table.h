// The commands of tarvo-cli and the options each one takes: the one table the
// parser checks command lines against and the help is made from. Each command
// lives in a file of its own (cmd_NAME.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace cli {

struct OptionSpec {
    const char* name;         // long form, without "--"
    char letter;              // short form, 0 for none
    const char* value;        // name of its value in the help ("DIR"), nullptr for a flag
    const char* description;
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

struct CommandSpec {
    const char* name;
    const char* operands;  // as the usage line shows them
    const char* summary;   // what it does, one or more lines
    std::vector<std::string_view> options;  // long names, beyond the ones every command takes
    std::size_t minOperands;
    std::size_t maxOperands;
    int (*run)(const Options&);
    // SIGINT and SIGTERM cancel it (it reads or changes archives or files);
    // otherwise they end the program at once.
    bool cancellable;
};

const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(std::string_view name);
const OptionSpec* FindOption(std::string_view name);
const OptionSpec* FindLetter(char letter);
// Whether `command` takes option `name` (the general ones included).
bool Takes(const CommandSpec& command, std::string_view name);

// "usage: tarvo-cli NAME OPERANDS [OPTIONS]".
std::string UsageLine(const CommandSpec& command);
// The help of one command, and the overview of all of them.
std::string CommandHelp(const CommandSpec& command);
std::string OverallHelp();
std::string VersionText();

}  // namespace cli
