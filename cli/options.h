// Command-line parsing: a command, its operands and its options, in any order,
// checked against what the command takes (command_table.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // "--to DIR" -> values["to"], the last one given
    std::map<std::string, std::vector<std::string>> repeated;  // every value given, in order
    std::vector<std::string> flags;             // "--yes" -> "yes", "-p" -> "stdout"
    bool help = false;
    bool version = false;

    bool Has(const std::string& flag) const;
    std::optional<std::string> Value(const std::string& name) const;
    // Every value of an option that may be given more than once ("-x A -x B").
    std::vector<std::string> Values(const std::string& name) const;
};

// Parses argv after the program name. On a usage error returns nothing and
// sets `error` to the reason; `command` is the command named, when one was.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, std::string& command);

}  // namespace cli
