// A private scratch directory for one test, removed with its contents after.
#pragma once

#include <string>

namespace test_support {

// Removes the folders under $TMPDIR (or /tmp) named `prefix` + a process id
// (and anything after a '-') whose process is gone: what test runs that were
// killed or crashed before their clean-up left behind.
void SweepEndedRuns(const std::string& prefix);

class ScratchDir {
public:
    // Made exclusively under $TMPDIR (or /tmp), named after the process;
    // throws std::runtime_error when it cannot be.
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace test_support
