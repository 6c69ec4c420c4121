// The work list of ExtractList: one item per entry to extract or test.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct ExtractItem {
    std::string TargetDir;  // host directory the entry's file title goes into (unused when testing)
    std::size_t Index = 0;  // catalogue index
    // The directory the user chose, when TargetDir was built below it from
    // names in the archive; empty means TargetDir itself was chosen.
    std::string Root;
};

using ExtractWorkList = std::vector<ExtractItem>;

}  // namespace engine
