// A fresh scratch directory per test, removed afterwards, and running peer
// programs with an argument vector (never through a shell).
#pragma once

#include <string>
#include <vector>

namespace extract_test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs argv[0] (looked up in PATH) in `workDir` with stdin from /dev/null and
// extra environment entries "NAME=VALUE"; -1 exit code when it did not start.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir = ".",
              const std::vector<std::string>& extraEnv = {});

bool HaveProgram(const std::string& name);

}  // namespace extract_test
