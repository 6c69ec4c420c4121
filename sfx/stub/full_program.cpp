/*
 * Runs the self-extractor that takes options: it parses the command line, opens the attached
 * archive and then lists, tests or extracts it. Parsing only fills in Options, and nothing is
 * opened until the whole line has been accepted. The value returned is the exit status of the
 * program.
 */
#include <string>

#include "archive_listing.h"
#include "attached_archive.h"
#include "extraction.h"
#include "sfx/console.h"
#include "sfx/target_folder.h"
#include "stub_program.h"

namespace sfx {
namespace {

// Both statuses are 2, as the help text promises; a change here has to be made there too.
constexpr int kExitUsage = 2;
constexpr int kExitNoArchive = 2;

enum class Command { kExtract, kList, kTest, kHelp };

struct Options {
    Command command = Command::kExtract;
    std::string folder;  // empty: ask
    // Tells an empty FOLDER given with -d from no -d at all: only the latter brings up the
    // question.
    bool folderGiven = false;
    Overwrite overwrite = Overwrite::kAsk;
};

std::string Help(const std::string& program) {
    return "Self-extracting archive.\n"
           "\n"
           "Usage: " + program + " [-l | -t] [-d FOLDER] [-o | -n]\n"
           "\n"
           "  (no option)  extract, asking for the folder (default: the current folder)\n"
           "  -d FOLDER    extract into FOLDER\n"
           "  -o           replace existing files without asking\n"
           "  -n           never replace existing files\n"
           "  -l           list the files\n"
           "  -t           test the files\n"
           "  -h           this help\n"
           "\n"
           "Stored, shrunk, reduced, imploded, deflated and Deflate64 files are expanded,\n"
           "in archives of any size. Passwords are asked for when an encrypted file\n"
           "needs one.\n"
           "Exit status: 0 done, 1 some files failed, 2 bad usage or a damaged archive" +
           std::string(kInterruptedStatus) + ".\n";
}

// A path pasted with the quotes a shell needs.
std::string WithoutQuotes(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    // One pair of quotes is removed, after the blanks around it: "C:\My Files" in quotes becomes
    // C:\My Files. The length check keeps a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// False (after a message) on bad usage.
bool ParseOptions(const std::string& program, const std::vector<std::string>& args, Options& options) {
    auto bad = [&](const std::string& problem) {
        console::Error(program + ": " + problem + "\n" + Help(program));
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelpOption(a)) {
            options.command = Command::kHelp;
        } else if (a == "-l") {
            options.command = Command::kList;
        } else if (a == "-t") {
            options.command = Command::kTest;
        } else if (a == "-o") {
            options.overwrite = Overwrite::kAlways;
        } else if (a == "-n") {
            options.overwrite = Overwrite::kNever;
        } else if (a == "-d") {
            if (i + 1 == args.size()) return bad("-d needs a folder");
            // The next argument is taken whatever it looks like, so "-d -l" extracts into a folder
            // named "-l".
            options.folder = args[++i];
            options.folderGiven = true;
        } else {
            return bad("unknown argument " + a);
        }
    }
    return true;
}

}  // namespace

int RunFullProgram(const std::string& program, const std::vector<std::string>& args) {
    Options options;
    if (!ParseOptions(program, args, options)) return kExitUsage;
    // Help is answered before the archive is opened, so it works even when the archive is missing
    // or damaged.
    if (options.command == Command::kHelp) {
        console::Out(Help(program));
        return 0;
    }
    AttachedArchive archive;
    if (!OpenAttachedArchive(program, archive)) return kExitNoArchive;
    // Listing and testing return here, before the archive comment is shown or a folder is asked
    // for.
    switch (options.command) {
    case Command::kList: return ListArchive(archive.layout);
    case Command::kTest: return TestArchive(*archive.source, archive.layout);
    default: break;
    }
    if (!archive.layout.comment.empty()) console::Out(DisplayComment(archive.layout) + "\n");
    std::string folder = options.folder;
    if (!options.folderGiven) {
        auto answer = console::Ask("Extract into folder [" + CurrentFolder() + "]: ");
        if (answer) folder = WithoutQuotes(*answer);
    }
    // Covers an empty answer, no answer at all and an empty -d argument alike.
    if (folder.empty()) folder = CurrentFolder();
    return ExtractArchive(*archive.source, archive.layout, folder, options.overwrite, StubForm::kFull);
}

}  // namespace sfx
