#include "terminal_hooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine_watch.h"
#include "platform/diskette_drives.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "progress_line.h"
#include "terminal_text.h"

namespace cli {
namespace {

// A box or prompt text on stderr: on a clean line, its "\r\n" as line feeds,
// names from the archive defused; a box during an entry names the entry when
// its text does not.
void ShowText(const std::string& text, bool box) {
    ProgressLine::Instance().Wipe();
    const std::string entry = box ? EntryInProgress() : std::string();
    std::string shown = text;
    if (!entry.empty()) {
        if (text.find(entry) == std::string::npos) shown = entry + ": " + text;
        NoteEntryMessage();
    }
    std::fprintf(stderr, "%s\n", Printable(shown).c_str());
}

// The controlling terminal when both ends of a conversation are there.
int OpenTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return -1;
    return ::open("/dev/tty", O_RDWR | O_CLOEXEC);
}

// False at the end of input with nothing read.
bool ReadLine(int tty, bool echo, std::string& line) {
    termios saved{};
    bool restore = false;
    if (!echo && tcgetattr(tty, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        restore = tcsetattr(tty, TCSAFLUSH, &quiet) == 0;
    }
    line.clear();
    char c;
    bool got = false;
    while (::read(tty, &c, 1) == 1) {
        got = true;
        if (c == '\n') break;
        line += c;
    }
    if (restore) {
        tcsetattr(tty, TCSAFLUSH, &saved);
        [[maybe_unused]] ssize_t ignored = ::write(tty, "\n", 1);
    }
    return got;
}

int SafeAnswer(unsigned buttons) {
    switch (buttons) {
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

int AskOnTerminal(unsigned buttons) {
    int tty = OpenTerminal();
    if (tty < 0) return SafeAnswer(buttons);
    std::string choices = buttons == MB_YESNO ? "[y/n] " : buttons == MB_YESNOCANCEL ? "[y/n/c] " : "[o/c] ";
    int answer = -1;
    while (answer < 0) {
        if (::write(tty, choices.data(), choices.size()) < 0) break;
        std::string line;
        if (!ReadLine(tty, true, line)) break;
        char c = line.empty() ? '\0' : static_cast<char>(line[0] | 0x20);
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
            if (c == 'y') answer = IDYES;
            else if (c == 'n') answer = IDNO;
            else if (c == 'c' && buttons == MB_YESNOCANCEL) answer = IDCANCEL;
        } else {
            if (c == 'o') answer = IDOK;
            else if (c == 'c') answer = IDCANCEL;
        }
    }
    ::close(tty);
    return answer < 0 ? SafeAnswer(buttons) : answer;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The diskette prompt: OK, Cancel or, for a drive of image files, the name of
// an image file, which goes into the drive in place of the one asked for (the
// engine then checks its label as it would a diskette's). Without a terminal
// the prompt is cancelled.
bool AskDisketteOnTerminal(const platform::DisketteRequest& request) {
    if (!platform::DriveTakesImageFiles(request.drive)) return AskOnTerminal(MB_OKCANCEL) == IDOK;
    int tty = OpenTerminal();
    if (tty < 0) return false;
    const std::string choices = std::string("[o/c, or an image file for drive ") + request.drive + ":] ";
    bool answer = false;
    for (;;) {
        if (::write(tty, choices.data(), choices.size()) < 0) break;
        std::string line;
        if (!ReadLine(tty, true, line)) break;
        const std::string said = Trimmed(line);
        const std::string word = Lower(said);
        if (word.empty()) continue;
        if (word == "o" || word == "ok") {
            answer = true;
            break;
        }
        if (word == "c" || word == "cancel") break;
        if (IsRegularFile(said)) {
            auto provider = platform::InstalledDiskettes();
            answer = provider && provider->PlaceFile(request.drive, said);
            break;
        }
        const std::string notice = "No image file: " + said + "\n";
        if (::write(tty, notice.data(), notice.size()) < 0) break;
    }
    ::close(tty);
    return answer;
}

}  // namespace

void InstallTerminalHooks(bool answerYes) {
    platform::SetMessageBoxHook([answerYes](const platform::MessageBoxRequest& r) {
        ShowText(r.text, true);
        unsigned buttons = r.type & MB_BUTTONS_MASK;
        if (buttons == MB_OK) return IDOK;
        if (answerYes && (r.type & MB_DEFBUTTON2)) {
            // A Yes here would destroy something: only the user gives it.
            std::fprintf(stderr, "tarvo-cli: --yes does not answer this question: No\n");
            return buttons == MB_YESNO ? IDNO : IDCANCEL;
        }
        if (answerYes) return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
        return AskOnTerminal(buttons);
    });
    platform::SetDisketteHook([answerYes](const platform::DisketteRequest& r) {
        ShowText(r.text, false);
        if (answerYes) return true;
        return AskDisketteOnTerminal(r);
    });
    platform::SetPasswordHook([](const platform::PasswordRequest&) -> std::optional<std::string> {
        int tty = OpenTerminal();
        if (tty < 0) return std::nullopt;
        ProgressLine::Instance().Wipe();
        const char prompt[] = "Password: ";
        std::optional<std::string> answer;
        std::string line;
        if (::write(tty, prompt, sizeof prompt - 1) >= 0 && ReadLine(tty, false, line)) answer = line;
        ::close(tty);
        return answer;
    });
}

}  // namespace cli
