#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "terminal_text.h"

namespace cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr const char kWipe[] = "\r\x1b[K";

std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

ProgressLine& ProgressLine::Instance() {
    static ProgressLine line;
    return line;
}

void ProgressLine::Start() {
    active_ = ::isatty(STDERR_FILENO) == 1;
    status_.clear();
    overall_ = step_ = 0;
    lastDraw_ = {};
}

void ProgressLine::Stop() {
    Wipe();
    active_ = false;
}

void ProgressLine::Status(const std::string& text) {
    // Without a line to draw, the text is not even looked at: an archive of many
    // small entries sends thousands of them.
    if (!active_) return;
    // " " is how the engine blanks its status line.
    status_ = text == " " ? std::string() : Printable(text, false);
    Draw();
}

void ProgressLine::Overall(unsigned percent) {
    overall_ = percent;
    Draw();
}

void ProgressLine::Step(unsigned percent) {
    step_ = percent;
    Draw();
}

void ProgressLine::StepAndOverall(unsigned step, unsigned overall) {
    step_ = step;
    overall_ = overall;
    Draw();
}

void ProgressLine::Wipe() {
    if (!drawn_) return;
    std::fputs(kWipe, stderr);
    std::fflush(stderr);
    drawn_ = false;
    // Drawn again at the next update.
    lastDraw_ = {};
}

void ProgressLine::Draw() {
    if (!active_) return;
    const auto clock = std::chrono::steady_clock::now();
    if (drawn_ && clock - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = clock;

    char head[16];
    std::snprintf(head, sizeof head, "%3u%% ", overall_ > 100 ? 100 : overall_);
    char tail[16] = "";
    if (step_ > 0 && step_ < 100) std::snprintf(tail, sizeof tail, "  %u%%", step_);
    // One column short of the width: a line that fills it would wrap on some terminals.
    const std::size_t width = TerminalColumns() - 1;
    const std::size_t fixed = TextColumns(head) + TextColumns(tail);
    std::string status = status_;
    if (fixed + TextColumns(status) > width) {
        // The end of a path says most about which file it is.
        const std::size_t room = width > fixed + 3 ? width - fixed - 3 : 0;
        status = "..." + TailColumns(status, room);
    }
    std::string line = kWipe;
    line += head;
    line += status;
    line += tail;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace cli
