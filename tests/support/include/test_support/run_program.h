// Runs a peer program from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct RunResult {
    int exitCode = -1;  // -1 when it did not start; 128 + the signal when one ended it
    std::string out;    // what it wrote to stdout
    std::string err;    // what it wrote to stderr
};

// argv[0] is looked up in PATH; the program runs in `workDir` with stdin from
// /dev/null and the test's environment plus `extraEnv` entries "NAME=VALUE".
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir = ".",
                     const std::vector<std::string>& extraEnv = {});

// Whether `name` is an executable somewhere in PATH.
bool HaveProgram(const std::string& name);

}  // namespace test_support
