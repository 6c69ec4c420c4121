// tarvo-cli extract ARCHIVE [--to DIR] [--masks M] [--overwrite always|newer|ask]
// [--password PW] [--yes]: the entries (or those matching the masks) with their
// relative paths below DIR.
#include <unistd.h>

#include <cstdio>

#include "cli_password.h"
#include "archive_access.h"
#include "commands.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace cli {
namespace {

const char kUsage[] =
    "usage: tarvo-cli extract ARCHIVE [--to DIR] [--masks M] [--overwrite always|newer|ask] [--password PW] "
    "[--yes]\n";

bool OverwriteModeOf(const Options& options, std::uint8_t& mode) {
    auto value = options.Value("overwrite");
    if (!value || *value == "ask") mode = 2;
    else if (*value == "always") mode = 0;
    else if (*value == "newer") mode = 1;
    else return false;
    return true;
}

// Without a terminal the overwrite question (the only Yes/No/Cancel one) skips
// the file rather than cancelling the whole extraction.
class SkipWithoutTerminal {
public:
    explicit SkipWithoutTerminal(bool answerYes) {
        const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
        previous_ = platform::SetMessageBoxHook(nullptr);
        platform::MessageBoxHook inner = previous_;
        platform::SetMessageBoxHook([inner, interactive, answerYes](const platform::MessageBoxRequest& r) {
            if ((r.type & MB_BUTTONS_MASK) == MB_YESNOCANCEL && !interactive && !answerYes) {
                std::fprintf(stderr, "%s\n", r.text.c_str());
                return IDNO;
            }
            return inner ? inner(r) : IDNO;
        });
    }
    ~SkipWithoutTerminal() { platform::SetMessageBoxHook(previous_); }
    SkipWithoutTerminal(const SkipWithoutTerminal&) = delete;
    SkipWithoutTerminal& operator=(const SkipWithoutTerminal&) = delete;

private:
    platform::MessageBoxHook previous_;
};

}  // namespace

int RunExtract(const Options& options) {
    std::uint8_t mode = 2;
    if (options.operands.size() != 1 || !OverwriteModeOf(options, mode)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    SkipWithoutTerminal overwriteAnswers(options.Has("yes"));
    engine::TZipFile zip;
    if (!OpenArchive(zip, options.operands[0])) return kExitUsage;
    zip.OverwriteMode = mode;

    std::string target = options.Value("to").value_or(".");
    std::string masks = options.Value("masks").value_or("*.*");
    std::string password = GivenPassword(options);
    bool ok = zip.ExtractMatching(nullptr, target, "", masks, 1, password, 255);
    ok = ok && !zip.Cancel && zip.CatalogueValid;
    zip.Close();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
