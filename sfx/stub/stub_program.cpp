#include "stub_program.h"

#include <memory>

#include "archive_listing.h"
#include "extraction.h"
#include "sfx/console.h"
#include "sfx/file_source.h"
#include "sfx/target_folder.h"
#include "sfx/zip_layout.h"

namespace sfx {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoArchive = 2;
#if defined(_WIN32)
constexpr const char* kInterruptedStatus = "";
#else
// The interrupt handler's (sfx/interrupt.h).
constexpr const char* kInterruptedStatus = ",\n130 or 143 interrupted";
#endif

enum class Command { kExtract, kList, kTest, kHelp };

struct Options {
    Command command = Command::kExtract;
    std::string folder;  // empty: ask (full) or the current folder (junior)
    bool folderGiven = false;
    Overwrite overwrite = Overwrite::kAsk;
};

std::string FullHelp(const std::string& program) {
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
           "Passwords are asked for when an encrypted file needs one.\n"
           "Exit status: 0 done, 1 some files failed, 2 bad usage or a damaged archive" +
           std::string(kInterruptedStatus) + ".\n";
}

std::string JuniorHelp(const std::string& program) {
    return "Self-extracting archive.\n"
           "\n"
           "Usage: " + program + "\n"
           "\n"
           "Extracts the files into the current folder; files that exist are kept.\n"
           "Passwords are asked for when an encrypted file needs one.\n";
}

// A path pasted with the quotes a shell needs.
std::string WithoutQuotes(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// False (after a message) on bad usage.
bool ParseOptions(StubForm form, const std::string& program, const std::vector<std::string>& args, Options& options) {
    auto bad = [&](const std::string& problem) {
        console::Error(program + ": " + problem + "\n" + (form == StubForm::kFull ? FullHelp(program) : JuniorHelp(program)));
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help" || a == "-?" || a == "/?") {
            options.command = Command::kHelp;
        } else if (form == StubForm::kJunior) {
            return bad("unknown argument " + a);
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
            options.folder = args[++i];
            options.folderGiven = true;
        } else {
            return bad("unknown argument " + a);
        }
    }
    if (form == StubForm::kJunior) options.overwrite = Overwrite::kNever;
    return true;
}

}  // namespace

int RunStub(StubForm form, const std::string& program, const std::vector<std::string>& args) {
    Options options;
    if (!ParseOptions(form, program, args, options)) return kExitUsage;
    if (options.command == Command::kHelp) {
        console::Out(form == StubForm::kFull ? FullHelp(program) : JuniorHelp(program));
        return 0;
    }

    std::string reason;
    std::unique_ptr<ByteSource> self = OpenFileSource(OwnProgramFile(), reason);
    if (!self) {
        console::Error(program + ": cannot read the program's own file: " + reason + "\n");
        return kExitNoArchive;
    }
    Layout layout;
    const LayoutResult read = ReadLayout(*self, layout);
    if (!read.ok()) {
        if (read.error == LayoutError::kNoEndRecord) {
            console::Error(program + ": no archive found in this program (a download may have been cut short)\n");
        } else {
            console::Error(program + ": " + DescribeLayoutError(read, layout) + "\n");
        }
        return kExitNoArchive;
    }

    switch (options.command) {
    case Command::kList: return ListArchive(layout);
    case Command::kTest: return TestArchive(*self, layout);
    default: break;
    }
    if (!layout.comment.empty()) console::Out(DisplayComment(layout) + "\n");
    std::string folder = options.folder;
    if (!options.folderGiven && form == StubForm::kFull) {
        const std::string here = CurrentFolder();
        auto answer = console::Ask("Extract into folder [" + here + "]: ");
        if (answer) folder = WithoutQuotes(*answer);
    }
    if (folder.empty()) folder = CurrentFolder();
    return ExtractArchive(*self, layout, folder, options.overwrite);
}

}  // namespace sfx
