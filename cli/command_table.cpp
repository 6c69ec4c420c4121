#include "command_table.h"

#include <algorithm>

#include "commands.h"

namespace cli {
namespace {

// Every option of every command, in the order the help lists them.
const OptionSpec kOptions[] = {
    {"to", 0, "DIR", "extract below DIR (default: the current directory)"},
    {"stdout", 'p', nullptr, "write the entries' bytes to standard output, and nothing else there"},
    {"overwrite", 0, "always|newer|ask", "an existing file: replace it, replace it with a newer entry, or ask (default)"},
    {"masks", 0, "M", "only files (entries) whose title matches one of the masks M (\"*.TXT;*.ME\")"},
    {"recurse", 0, nullptr, "include the files of subdirectories"},
    {"no-paths", 0, nullptr, "store file titles only, without their paths"},
    {"level", 0, "1|3|6|9", "compression level (default 9); -1, -3, -6 and -9 say the same"},
    {"update", 0, nullptr, "only files newer than their entry, or not yet in the archive"},
    {"freshen", 0, nullptr, "only files already in the archive and newer than their entry"},
    {"move", 0, nullptr, "delete the files once they are in the archive"},
    {"hidden", 0, nullptr, "include hidden and system files"},
    {"exclude", 'x', "PATTERN",
     "leave out what would be stored under a path matching PATTERN (\"*\" also across \"/\", folders as "
     "\"NAME/\"), as zip -x does; may be given more than once"},
    {"symlinks", 'y', nullptr,
     "store symbolic links as links; without it a link to a file goes in as the file, and links to folders "
     "or to nothing are left out, each one named"},
    {"volume-label", 0, nullptr, "also store the volume label of the first file's drive"},
    {"format", 0, nullptr, "format every diskette before writing to it"},
    {"split", 0, "SIZE",
     "write a new archive split into pieces of SIZE bytes (k, m, g: KiB, MiB, GiB; at least 64k), NAME.z01, "
     "NAME.z02, ... and NAME.zip last, as zip -s writes them"},
    {"password", 0, "PW", "the password (other users can see it in the process list)"},
    {"password-file", 0, "FILE", "the password: the first line of FILE"},
    {"password-fd", 0, "N", "the password: the first line read from descriptor N"},
    {"old-password", 0, "PW", "the password the entries have now"},
    {"old-password-file", 0, "FILE", "the old password: the first line of FILE"},
    {"old-password-fd", 0, "N", "the old password: the first line read from descriptor N"},
    {"new-password", 0, "PW", "the password the entries get (none when not given)"},
    {"new-password-file", 0, "FILE", "the new password: the first line of FILE"},
    {"new-password-fd", 0, "N", "the new password: the first line read from descriptor N"},
    {"encryption", 0, "aes256|traditional",
     "how entries get encrypted with the password: AES-256, or the traditional ZIP cipher (default) that every "
     "tool reads"},
    {"set", 0, "TEXT", "replace the comment by TEXT"},
    {"from", 0, "FILE", "replace the comment by the contents of FILE (at most 65,535 bytes)"},
    {"clear", 0, nullptr, "remove the comment"},
    {"size", 0, "360|720|122|144", "diskette size in KB (122: 1.2 MB, 144: 1.44 MB)"},
    {"quick", 0, nullptr, "only write a new boot sector, FATs and root directory"},
    {"label", 0, "TEXT", "volume label of the formatted diskette"},
    {"names-only", '1', nullptr, "the stored names alone, one a line, as zipinfo -1 gives them"},
    {"threads", 0, "N", "compress or expand on N threads (default: every core this process may use)"},
    {"quiet", 'q', nullptr, "no progress line and no entry lines"},
    {"verbose", 'v', nullptr, "a line for every entry"},
    {"yes", 0, nullptr, "answer Yes or OK to every question and diskette prompt"},
    {"help", 'h', nullptr, "show this help"},
    {"version", 0, nullptr, "show the program's version"},
};

// Taken by every command.
constexpr std::string_view kGeneral[] = {"yes", "help"};

#define PASSWORDS(p) p, p "-file", p "-fd"

const std::vector<CommandSpec> kCommands = {
    {"list", "ARCHIVE",
     "One line per entry in catalogue order, tab-separated, no header:\n"
     "index name size packed method date time attr crc; with -1 the stored names alone.",
     {"names-only"}, 1, 1, RunList, false},
    {"test", "ARCHIVE [NAME|PATTERN...]",
     "Expands every entry (or those named) without writing: each must expand whole,\n"
     "to its size, with its CRC; prints \"Zip file verified !\" (exit 0) or \"Zip file\n"
     "has errors !\" (exit 1).",
     {"masks", PASSWORDS("password"), "threads", "quiet", "verbose"}, 1, kAnyNumber, RunTest, true},
    {"extract", "ARCHIVE [NAME|PATTERN...]",
     "Extracts every entry (or those named) with its path below DIR.",
     {"to", "stdout", "overwrite", "masks", PASSWORDS("password"), "threads", "quiet", "verbose"}, 1, kAnyNumber,
     RunExtract, true},
    {"add", "ARCHIVE PATH...",
     "Adds files, and directories listed with the masks (default *.*); the archive\n"
     "is created when missing. Paths are stored as given.",
     {"recurse", "no-paths", "level", "update", "freshen", "move", "hidden", "symlinks", "exclude", "masks", "volume-label",
      PASSWORDS("password"), "encryption", "split", "threads", "quiet", "verbose"},
     2, kAnyNumber, RunAdd, true},
    {"delete", "ARCHIVE NAME|PATTERN...",
     "Deletes the entries named (or, with --masks alone, those whose title matches),\n"
     "then rewrites the archive once.",
     {"masks", "quiet", "verbose"}, 1, kAnyNumber, RunDelete, true},
    {"rebuild", "ARCHIVE",
     "Rebuilds the central directory from the local headers, also when the end\n"
     "record is missing. Where the local headers give other entries than the end\n"
     "record and the directory list, says how and exits 1; the recovered entries\n"
     "replace the archive only with --yes.",
     {"quiet"}, 1, 1, RunRebuild, true},
    {"sort", "ARCHIVE", "Sorts the entries by name and rewrites the archive.", {"quiet"}, 1, 1, RunSort, true},
    {"recompress", "ARCHIVE --level N",
     "Deflates every entry again at level N, with a new password or none;\n"
     "prints the average ratio before and after.",
     {"level", PASSWORDS("old-password"), PASSWORDS("new-password"), "encryption", "threads", "quiet"}, 1, 1,
     RunRecompress, true},
    {"comment", "ARCHIVE",
     "Shows the archive comment, or replaces it (--set, --from) or removes it (--clear).",
     {"set", "from", "clear"}, 1, 1, RunComment, true},
    {"entry-comment", "ARCHIVE NAME|PATTERN",
     "Shows the comment of the entries named, or replaces it (--set) or removes it (--clear).",
     {"set", "clear"}, 2, 2, RunEntryComment, true},
    {"span", "a:ARCHIVE PATH...",
     "Writes a new archive over the diskettes of a drive, asking for each one.",
     {"recurse", "format", "level", "no-paths", "hidden", "masks", "volume-label", PASSWORDS("password"),
      "encryption", "threads", "quiet", "verbose"},
     2, kAnyNumber, RunSpan, true},
    {"format", "DRIVE --size 360|720|122|144",
     "Formats the diskette in a drive of the [Drives] mapping (a:, b:).",
     {"size", "quick", "label"}, 1, 1, RunFormat, false},
    {"help", "[COMMAND]", "Shows the help of a command, or this overview.", {}, 0, 1, RunHelp, false},
};

#undef PASSWORDS

const char kGeneralNotes[] =
    "Options may come before or after the operands; \"--\" ends the options.\n"
    "NAME is an entry's full stored path (\"/\" separators); PATTERN is a shell-style\n"
    "pattern (*, ?, [...]) matched against the full path, \"*\" also across \"/\"; quote it.\n"
    "Passwords come from --password, --password-file, --password-fd, the environment\n"
    "variable TARVO_PASSWORD or the terminal (never echoed).\n"
    "Questions are asked on the terminal; without one they get their safe answer (No,\n"
    "skip, cancel). --yes answers Yes or OK to every question and diskette prompt.\n"
    "On a terminal, long work shows a progress line on stderr; -q silences it, -v\n"
    "prints a line per entry. A file on a diskette drive is named a:NAME.ZIP or\n"
    "A:\\DIR\\NAME.ZIP.\n"
    "An ARCHIVE of \"-\" is standard input for list, test and extract, and standard\n"
    "output for add (which builds it in a temporary file first).\n"
    "Exit status: 0 success; 1 the operation failed, found errors or matched nothing;\n"
    "2 bad usage or the archive cannot be opened; 130 after SIGINT (143 after SIGTERM).\n";

constexpr std::size_t kOptionColumn = 24;
constexpr std::size_t kLineWidth = 79;

// `text` broken at blanks into lines that, `indent` columns in, end before kLineWidth.
std::string Wrapped(const std::string& text, std::size_t indent) {
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line;
}

std::string OptionColumn(const OptionSpec& option) {
    std::string text = option.letter ? std::string("-") + option.letter + ", " : std::string("    ");
    text += "--";
    text += option.name;
    if (option.value) {
        text += ' ';
        text += option.value;
    }
    return text;
}

}  // namespace

const std::vector<CommandSpec>& Commands() { return kCommands; }

const CommandSpec* FindCommand(std::string_view name) {
    for (const auto& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

const OptionSpec* FindOption(std::string_view name) {
    for (const auto& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

const OptionSpec* FindLetter(char letter) {
    for (const auto& option : kOptions)
        if (option.letter != 0 && option.letter == letter) return &option;
    return nullptr;
}

bool Takes(const CommandSpec& command, std::string_view name) {
    return std::find(std::begin(kGeneral), std::end(kGeneral), name) != std::end(kGeneral) ||
           std::find(command.options.begin(), command.options.end(), name) != command.options.end();
}

std::string UsageLine(const CommandSpec& command) {
    return std::string("usage: tarvo-cli ") + command.name + " " + command.operands + " [OPTIONS]";
}

std::string CommandHelp(const CommandSpec& command) {
    std::string text = UsageLine(command) + "\n\n" + command.summary + "\n\nOptions:\n";
    std::vector<const OptionSpec*> shown;
    for (const auto& option : kOptions)
        if (Takes(command, option.name)) shown.push_back(&option);
    std::size_t width = 0;
    for (const OptionSpec* option : shown)
        width = std::max(width, std::min(OptionColumn(*option).size(), kOptionColumn));
    for (const OptionSpec* option : shown) {
        std::string column = OptionColumn(*option);
        // A long option stands on a line of its own, its description below it.
        if (column.size() > width) column += "\n" + std::string(width + 2, ' ');
        else column += std::string(width - column.size(), ' ');
        text += "  " + column + "  " + Wrapped(option->description, width + 4) + "\n";
    }
    return text;
}

std::string OverallHelp() {
    std::string text = "usage: tarvo-cli COMMAND ARGUMENTS [OPTIONS]\n       tarvo-cli --version\n\n";
    for (const auto& command : kCommands) {
        text += std::string("  ") + command.name + " " + command.operands + "\n";
        std::string summary = command.summary;
        std::size_t at = 0;
        while (at <= summary.size()) {
            std::size_t end = summary.find('\n', at);
            if (end == std::string::npos) end = summary.size();
            text += "      " + summary.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    text += "\n\"tarvo-cli help COMMAND\" or \"tarvo-cli COMMAND --help\" lists the options of a command.\n\n";
    text += kGeneralNotes;
    return text;
}

std::string VersionText() { return std::string("tarvo-cli ") + TARVO_VERSION + "\n"; }

}  // namespace cli
