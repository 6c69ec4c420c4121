// The work list of ExtractList: one item per entry to extract or test.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace engine {

struct ExtractItem {
    std::string TargetDir;  // host directory the entry's file title goes into (unused when testing)
    std::size_t Index = 0;  // catalogue index
    // The directory the user chose, when TargetDir was built below it from
    // names in the archive; empty means TargetDir itself was chosen.
    std::string Root;
    // When set, an open handle (standard output) that receives the entry's
    // bytes in place of a file below TargetDir; the caller keeps it open.
    HFILE Output = 0;
    // The file's name in TargetDir when it is not the entry's title: that of a
    // name cut at a NUL byte (empty when nothing is left of it).
    std::optional<std::string> Title = std::nullopt;
};

using ExtractWorkList = std::vector<ExtractItem>;

// The directory a user named as the target, as the items below it carry it in
// Root: "/"-terminated, a diskette root given as "B:\" taken as "B:/".
std::string ExtractRoot(const std::string& targetDir);

// The item that extracts entry `index`, named `displayName`, below `root` (an
// ExtractRoot) with the first `level` - 1 components of its name dropped and
// the rest made relative, so that it lands below the root whatever it says.
// No host name holds a NUL byte: a name that does is cut there.
ExtractItem ExtractItemBelow(const std::string& root, std::string_view displayName, std::size_t index,
                             int level = 1);

}  // namespace engine
