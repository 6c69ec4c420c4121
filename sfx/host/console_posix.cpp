#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sfx/console.h"
#include "sfx/interrupt.h"

namespace sfx::console {
namespace {

// The terminal as it was before echo was turned off, for the interrupt handler.
struct termios gSavedTerminal;
volatile sig_atomic_t gEchoOff = 0;

void RestoreTerminal() {
    if (gEchoOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
}

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Reads up to the line end byte by byte, so nothing after it is taken from a
// pipe that answers several questions.
std::optional<std::string> ReadLine() {
    std::string line;
    line.reserve(256);  // a typed password is not left behind in regrown buffers
    for (;;) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Input that is no terminal echoes nothing, so the line end is written here.
std::optional<std::string> ReadAnswer() {
    auto line = ReadLine();
    if (!::isatty(STDIN_FILENO)) WriteAll(STDOUT_FILENO, "\n");
    return line;
}

}  // namespace

void Out(const std::string& text) { WriteAll(STDOUT_FILENO, text); }
void Error(const std::string& text) { WriteAll(STDERR_FILENO, text); }

std::optional<std::string> Ask(const std::string& prompt) {
    Out(prompt);
    return ReadAnswer();
}

std::optional<std::string> AskSecret(const std::string& prompt) {
    struct termios quiet;
    if (::tcgetattr(STDIN_FILENO, &gSavedTerminal) != 0) {
        Out(prompt);
        return ReadAnswer();
    }
    quiet = gSavedTerminal;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    static const bool registered = (interrupt::OnInterrupt(RestoreTerminal), true);
    (void)registered;
    gEchoOff = 1;
    // Echo goes off before the prompt shows, so nothing typed after it is echoed.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    Out(prompt);
    auto line = ReadLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTerminal);
    gEchoOff = 0;
    Out("\n");
    return line;
}

void Linger() {}

}  // namespace sfx::console
