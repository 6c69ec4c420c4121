#include "peer_process.h"

#include "test_support/run_program.h"

namespace testing_support {

PeerResult runPeer(const std::vector<std::string>& argv) {
    // mtools refuses images whose geometry it cannot guess without this.
    const auto run = test_support::RunProgram(argv, ".", {"MTOOLS_SKIP_CHECK=1"});
    PeerResult result;
    result.exitCode = run.exitCode;
    result.output = run.out + run.err;
    return result;
}

bool fsckClean(const std::string& image, std::string* report) {
    const PeerResult r = runPeer({"fsck.fat", "-n", image});
    if (report) *report = r.output;
    return r.exitCode == 0;
}

}  // namespace testing_support
