// SIGINT and SIGTERM during a command: the handler only notes the signal; the
// engine's Cancel flag is set from it at the operation's next progress event
// (see engine_watch.h), so the work stops within one block, the archive stays
// as it was and temporary files are removed on the normal way out.
#pragma once

namespace cli {

// While alive, SIGINT and SIGTERM are noted instead of ending the program;
// with `ignoreClosedPipes` a closed pipe on an output no longer kills it
// either (temporary files would stay). A command whose output is data keeps
// the usual end at a closed pipe, as "| head" expects.
class InterruptGuard {
public:
    explicit InterruptGuard(bool ignoreClosedPipes);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// The signal noted since the guard was installed, 0 when none.
int InterruptSignal();

// The exit status after signal `signal`: 128 + its number (130 for SIGINT).
int InterruptedExitStatus(int signal);

}  // namespace cli
