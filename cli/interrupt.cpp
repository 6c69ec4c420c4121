#include "interrupt.h"

#include <signal.h>

#include <csignal>

namespace cli {
namespace {

volatile std::sig_atomic_t noted = 0;

struct sigaction savedInt, savedTerm, savedPipe;
bool pipeIgnored = false;

void Note(int signal) { noted = signal; }

}  // namespace

InterruptGuard::InterruptGuard(bool ignoreClosedPipes) {
    noted = 0;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting at the terminal returns, and gets its safe answer.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &savedInt);
    sigaction(SIGTERM, &action, &savedTerm);
    pipeIgnored = ignoreClosedPipes;
    if (!pipeIgnored) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &savedPipe);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    if (pipeIgnored) sigaction(SIGPIPE, &savedPipe, nullptr);
}

int InterruptSignal() { return noted; }

int InterruptedExitStatus(int signal) { return 128 + signal; }

}  // namespace cli
