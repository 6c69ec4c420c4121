#include "options.h"

#include <algorithm>
#include <set>

namespace cli {
namespace {

// Options that take a value, and those that stand alone.
const std::set<std::string> kValued = {"password", "to",  "masks", "overwrite", "level", "old-password",
                                       "new-password", "set", "from", "size", "label"};
const std::set<std::string> kFlags = {"yes",    "recurse", "no-paths", "update", "freshen", "move", "hidden",
                                      "volume-label", "clear", "format", "quick", "help"};

}  // namespace

bool Options::Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> Options::Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options options;
    bool onlyOperands = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (onlyOperands || arg.size() < 2 || arg.rfind("--", 0) != 0) {
            if (arg == "-h" && !onlyOperands) {
                options.help = true;
                continue;
            }
            if (options.command.empty()) options.command = arg;
            else options.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (kValued.count(name)) {
            if (inlineValue) {
                options.values[name] = *inlineValue;
            } else if (i + 1 < argc) {
                options.values[name] = argv[++i];
            } else {
                error = "option --" + name + " needs a value";
                return std::nullopt;
            }
        } else if (kFlags.count(name) && !inlineValue) {
            if (name == "help") options.help = true;
            else options.flags.push_back(name);
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace cli
