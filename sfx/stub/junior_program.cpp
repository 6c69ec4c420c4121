/*
 * Runs the self-extractor without options: apart from a request for help, it opens the attached
 * archive, shows its comment and extracts into the current folder.
 */
#include "attached_archive.h"
#include "extraction.h"
#include "sfx/console.h"
#include "sfx/target_folder.h"
#include "stub_program.h"

namespace sfx {
namespace {

// The help text below states these values, so they have to change together.
constexpr int kExitUsage = 2;
constexpr int kExitNoArchive = 2;

std::string Help(const std::string& program) {
    return "Self-extracting archive.\n"
           "\n"
           "Usage: " + program + "\n"
           "\n"
           "Extracts the files into the current folder; files that exist are kept.\n"
           "Stored and deflated files are expanded; passwords are asked for when an\n"
           "encrypted file needs one.\n"
           "  -h   this help (the program takes no other option)\n"
           "Exit status: 0 done, 1 some files failed, 2 bad usage or a damaged archive" +
           std::string(kInterruptedStatus) + ".\n";
}

}  // namespace

int RunJuniorProgram(const std::string& program, const std::vector<std::string>& args) {
    if (!args.empty()) {
        // Help counts only as the sole argument; anything else is a usage error, and no file is
        // touched.
        if (args.size() == 1 && IsHelpOption(args[0])) {
            console::Out(Help(program));
            return 0;
        }
        console::Error(program + ": unknown argument " + args[0] + "\n" + Help(program));
        return kExitUsage;
    }
    AttachedArchive archive;
    if (!OpenAttachedArchive(program, archive)) return kExitNoArchive;
    if (!archive.layout.comment.empty()) console::Out(DisplayComment(archive.layout) + "\n");
    // Overwrite::kNever means existing files are kept without a question, and StubForm::kJunior
    // makes entries this smaller program cannot expand fail one by one while the others are still
    // extracted.
    return ExtractArchive(*archive.source, archive.layout, CurrentFolder(), Overwrite::kNever, StubForm::kJunior);
}

}  // namespace sfx
