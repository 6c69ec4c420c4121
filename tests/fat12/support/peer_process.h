// Runs a peer tool (fsck.fat, mkfs.fat, mtools) from an argv array, never
// through a shell, and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PeerResult {
    int exitCode = -1;   // -1 when the program could not be started, 128 + the signal when one ended it
    std::string output;  // stdout and stderr together
};

PeerResult runPeer(const std::vector<std::string>& argv);

// fsck.fat -n on an image; true when it reports no problem.
bool fsckClean(const std::string& image, std::string* report);

}  // namespace testing_support
