// Runs an operation in a forked child that sends itself SIGKILL just before its
// n-th change of the file system (the platform layer's fault hook), so that the
// parent can look at exactly what a kill -9 at that point leaves behind. The
// child ends with _exit: nothing of the test process's own clean-up runs there.
// Header only: users link the platform layer.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "platform/file_faults.h"

namespace test_support {

enum class RunEnd {
    Killed,    // the kill came: the operation had more changes to make
    Finished,  // it ran to its end and succeeded
    Failed,    // it ran to its end and failed, or the child could not run
};

// n = 0 arms nothing: the operation runs to its end, and `changes` (when
// given) receives the number of changes it made.
inline RunEnd RunKilledAt(int n, const std::function<bool()>& operation, long* changes = nullptr) {
    std::fflush(nullptr);
    int report[2] = {-1, -1};
    if (changes && ::pipe(report) != 0) return RunEnd::Failed;
    const pid_t pid = ::fork();
    if (pid < 0) return RunEnd::Failed;
    if (pid == 0) {
        if (n > 0) platform::faults::KillAtChange(n);
        const long start = platform::faults::ChangesMade();
        const bool ok = operation();
        if (changes) {
            const long made = platform::faults::ChangesMade() - start;
            if (::write(report[1], &made, sizeof made) != sizeof made) ::_exit(2);
        }
        ::_exit(ok ? 0 : 1);
    }
    if (changes) {
        ::close(report[1]);
        if (::read(report[0], changes, sizeof *changes) != sizeof *changes) *changes = -1;
        ::close(report[0]);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return RunEnd::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return RunEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunEnd::Finished : RunEnd::Failed;
}

// The kill points of a sweep over `changes` changes: all of them when there
// are at most `budget` (or `every` is set), else the first and last quarter of
// the budget and evenly spaced ones between.
inline std::vector<int> KillPoints(long changes, int budget, bool every) {
    std::vector<int> points;
    if (every || changes <= budget) {
        for (int n = 1; n <= changes; ++n) points.push_back(n);
        return points;
    }
    const int edge = budget / 4;
    for (int n = 1; n <= edge; ++n) points.push_back(n);
    const long middle = changes - 2 * edge;
    const int inner = budget - 2 * edge;
    for (int i = 1; i <= inner; ++i) points.push_back(static_cast<int>(edge + middle * i / (inner + 1)));
    for (long n = changes - edge + 1; n <= changes; ++n) points.push_back(static_cast<int>(n));
    return points;
}

}  // namespace test_support
