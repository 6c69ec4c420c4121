#include <signal.h>
#include <unistd.h>

#include "sfx/interrupt.h"

namespace sfx::interrupt {
namespace {

constexpr int kMaxCleanups = 4;
Cleanup gCleanups[kMaxCleanups];
volatile sig_atomic_t gCount = 0;

void Quit(int signal) {
    for (int i = 0; i < gCount; ++i) gCleanups[i]();
    ::_exit(128 + signal);
}

}  // namespace

void OnInterrupt(Cleanup cleanup) {
    if (gCount == 0) {
        struct sigaction quit {};
        quit.sa_handler = Quit;
        ::sigemptyset(&quit.sa_mask);
        // One signal at a time: a second one waits until the first has cleaned up.
        ::sigaddset(&quit.sa_mask, SIGINT);
        ::sigaddset(&quit.sa_mask, SIGTERM);
        ::sigaction(SIGINT, &quit, nullptr);
        ::sigaction(SIGTERM, &quit, nullptr);
    }
    if (gCount < kMaxCleanups) {
        gCleanups[gCount] = cleanup;
        gCount = gCount + 1;
    }
}

}  // namespace sfx::interrupt
