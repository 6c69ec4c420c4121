// tarvo-sfx: makes a self-extracting program of a ZIP archive, and the archive
// of a self-extracting program again.
//
//   tarvo-sfx [-j] [--linux] ARCHIVE.zip [FOLDER]   writes FOLDER/ARCHIVE.exe (ARCHIVE with --linux)
//   tarvo-sfx -e PROGRAM.exe [FOLDER]               writes FOLDER/PROGRAM.zip
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conversion.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: tarvo-sfx [-j] [--linux] ARCHIVE.zip [FOLDER]\n"
    "       tarvo-sfx -e PROGRAM.exe [FOLDER]\n"
    "\n"
    "Makes a self-extracting program of a ZIP archive, or gives the archive of such a\n"
    "program back. The output goes into FOLDER (default: the input's folder); a file\n"
    "of that name is replaced.\n"
    "\n"
    "  (no option)  FOLDER/ARCHIVE.exe: the full Windows self-extractor; it lists\n"
    "               (-l), tests (-t) or extracts, into -d FOLDER or a folder it asks\n"
    "               for, replacing existing files (-o), keeping them (-n) or asking;\n"
    "               every classic method and Deflate64\n"
    "  -j           the junior Windows self-extractor; it takes no option but -h and\n"
    "               extracts stored and deflated files into the current folder,\n"
    "               keeping existing files\n"
    "  --linux      a Linux self-extractor instead, FOLDER/ARCHIVE (with -j: junior)\n"
    "  -e           FOLDER/PROGRAM.zip: the archive inside a self-extracting program,\n"
    "               byte for byte the archive it was made from\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "Both self-extractors read Zip64 archives and ask for the password of encrypted\n"
    "files.\n"
    "Exit status: 0 done, 1 the conversion failed, 2 bad usage.\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "tarvo-sfx: %s\n%s", problem, kUsage);
    return kExitUsage;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    bool junior = false, forLinux = false, restore = false, optionsEnded = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-j") {
            junior = true;
        } else if (arg == "-e") {
            restore = true;
        } else if (arg == "--linux") {
            forLinux = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::puts("tarvo-sfx " TARVO_VERSION);
            return kExitOk;
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (operands.empty() || operands.size() > 2) return Usage("one input and at most one output folder");
    if (restore && (junior || forLinux)) return Usage("-e takes neither -j nor --linux");

    const std::string& input = operands[0];
    const std::string folder = operands.size() == 2 ? operands[1] : FolderOf(input);
    sfx::ConversionResult result;
    if (restore) {
        result = sfx::RestoreArchive(input, folder);
    } else {
        const sfx::StubKind stub = forLinux ? (junior ? sfx::StubKind::kLinuxJunior : sfx::StubKind::kLinuxFull)
                                         : (junior ? sfx::StubKind::kWindowsJunior : sfx::StubKind::kWindowsFull);
        result = sfx::MakeSelfExtractor(input, folder, stub);
    }
    if (!result.message.empty()) std::fprintf(stderr, "tarvo-sfx: %s\n", result.message.c_str());
    return result.ok ? kExitOk : kExitFailed;
}
