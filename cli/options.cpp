#include "options.h"

#include <algorithm>
#include <cctype>

#include "command_table.h"

namespace cli {
namespace {

bool IsLongOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }
bool IsShortOptions(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && arg[1] != '-'; }

// The command word: the first argument that is neither an option nor an
// option's value. Its position, or argc when there is none.
int CommandPosition(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return i + 1 < argc ? i + 1 : argc;
        if (IsLongOption(arg)) {
            const OptionSpec* option = FindOption(arg.substr(2));
            if (option && option->value && arg.find('=') == std::string::npos) ++i;
            continue;
        }
        if (IsShortOptions(arg)) {
            // A letter that takes a value takes the rest of the word, or the next argument.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionSpec* option = FindLetter(arg[k]);
                if (!option || !option->value) continue;
                if (k + 1 == arg.size()) ++i;
                break;
            }
            continue;
        }
        return i;
    }
    return argc;
}

// The options that name one password in three ways; only one of them may be given.
bool OnePasswordSource(const Options& options, const std::string& name, std::string& error) {
    int given = 0;
    for (const std::string& form : {name, name + "-file", name + "-fd"}) given += options.Value(form) ? 1 : 0;
    if (given <= 1) return true;
    error = "--" + name + ", --" + name + "-file and --" + name + "-fd exclude each other";
    return false;
}

}  // namespace

bool Options::Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::vector<std::string> Options::Values(const std::string& name) const {
    auto it = repeated.find(name);
    return it == repeated.end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::string> Options::Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, std::string& commandName) {
    Options options;
    const int at = CommandPosition(argc, argv);
    const CommandSpec* command = nullptr;
    if (at < argc) {
        options.command = commandName = argv[at];
        command = FindCommand(options.command);
        if (!command) {
            error = "unknown command \"" + options.command + "\"";
            return std::nullopt;
        }
    }
    // Without a command only the general options mean something.
    auto takes = [&](const std::string& name) {
        return name == "help" || name == "version" || (command ? Takes(*command, name) : name == "yes");
    };
    auto refuse = [&](const std::string& shown) {
        const bool known = shown.size() == 2 ? FindLetter(shown[1]) != nullptr : FindOption(shown.substr(2)) != nullptr;
        if (known && command) error = options.command + " does not take " + shown;
        else error = "unknown option " + shown;
        return std::nullopt;
    };
    auto set = [&](const OptionSpec& option, std::string value) {
        if (option.value) {
            options.repeated[option.name].push_back(value);
            options.values[option.name] = std::move(value);
        }
        else if (std::string_view(option.name) == "help") options.help = true;
        else if (std::string_view(option.name) == "version") options.version = true;
        else if (!options.Has(option.name)) options.flags.push_back(option.name);
    };

    bool onlyOperands = false;
    for (int i = 0; i < argc; ++i) {
        if (i == at) continue;
        std::string arg = argv[i];
        if (onlyOperands || arg == "-" || (!IsLongOption(arg) && !IsShortOptions(arg) && arg != "--")) {
            options.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        if (IsLongOption(arg)) {
            std::string name = arg.substr(2);
            std::optional<std::string> inlineValue;
            if (auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
            const OptionSpec* option = FindOption(name);
            if (!option || !takes(name)) return refuse("--" + name);
            if (!option->value) {
                if (inlineValue) {
                    error = "--" + name + " takes no value";
                    return std::nullopt;
                }
                set(*option, "");
            } else if (inlineValue) {
                set(*option, *inlineValue);
            } else if (i + 1 < argc && i + 1 != at) {
                set(*option, argv[++i]);
            } else {
                error = "--" + name + " needs a value";
                return std::nullopt;
            }
            continue;
        }
        // Single letters, also several in one word ("-qp"); a digit is a level, as
        // zip takes it, for the commands that take one. A letter with a value
        // takes the rest of the word ("-xPATTERN") or the next argument.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const char letter = arg[k];
            if (std::isdigit(static_cast<unsigned char>(letter)) && command && Takes(*command, "level")) {
                options.values["level"] = std::string(1, letter);
                continue;
            }
            const OptionSpec* option = FindLetter(letter);
            if (!option || !takes(option->name)) return refuse(std::string("-") + letter);
            if (!option->value) {
                set(*option, "");
                continue;
            }
            if (k + 1 < arg.size()) {
                set(*option, arg.substr(k + 1));
            } else if (i + 1 < argc && i + 1 != at) {
                set(*option, argv[++i]);
            } else {
                error = std::string("-") + letter + " needs a value";
                return std::nullopt;
            }
            break;
        }
    }

    if (options.help || options.version || !command) return options;
    if (options.operands.size() < command->minOperands) {
        error = options.command + " needs " + (command->minOperands == 1 ? "an ARCHIVE" : std::string(command->operands));
        return std::nullopt;
    }
    if (options.operands.size() > command->maxOperands) {
        error = "too many operands for " + options.command + ": \"" + options.operands[command->maxOperands] + "\"";
        return std::nullopt;
    }
    if (options.Has("quiet") && options.Has("verbose")) {
        error = "-q and -v exclude each other";
        return std::nullopt;
    }
    for (const char* password : {"password", "old-password", "new-password"})
        if (!OnePasswordSource(options, password, error)) return std::nullopt;
    return options;
}

}  // namespace cli
