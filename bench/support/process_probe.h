// Whole processes for the benchmarks: started from an argument vector (never
// through a shell) with their output to /dev/null, and their peak memory as
// the kernel counts it. The clock stays with InterleavedRounds.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs argv[0] (looked up in PATH) in `dir`; gives the exit status (-1 when it
// did not start, 128 + the signal that ended it) and the peak resident set in KiB.
inline int RunProcess(const std::vector<std::string>& argv, const std::string& dir, long* peakKiB = nullptr) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    int result = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
        ::wait4(pid, &status, 0, &usage) == pid)
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    posix_spawn_file_actions_destroy(&actions);
    if (peakKiB) *peakKiB = usage.ru_maxrss;
    return result;
}

// A contender's command with the largest peak memory of its runs; a run that
// fails (an exit status other than the accepted ones) ends the benchmark.
class Command {
public:
    Command(std::vector<std::string> argv, std::string dir = ".", std::vector<int> accepted = {0})
        : argv_(std::move(argv)), dir_(std::move(dir)), accepted_(std::move(accepted)) {}
    void operator()() {
        long peak = 0;
        const int rc = RunProcess(argv_, dir_, &peak);
        if (std::find(accepted_.begin(), accepted_.end(), rc) == accepted_.end()) {
            std::fprintf(stderr, "%s exited with %d\n", Text().c_str(), rc);
            std::exit(1);
        }
        peakKiB_ = std::max(peakKiB_, peak);
    }
    long PeakKiB() const { return peakKiB_; }
    std::string Text() const {
        std::string text;
        for (const auto& a : argv_) text += (text.empty() ? "" : " ") + a;
        return text;
    }

private:
    std::vector<std::string> argv_;
    std::string dir_;
    std::vector<int> accepted_;
    long peakKiB_ = 0;
};

// The cores this process may run on (children inherit them: run a benchmark
// under taskset to fix the set).
inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace bench
