// Where the converter finds the self-extracting programs it puts in front of
// archives: beside itself in the build tree, in the program's library folder
// once installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sfx {

enum class StubKind { kWindowsFull, kWindowsJunior, kLinuxFull, kLinuxJunior };

const char* StubFileName(StubKind kind);
// The folders searched, in order.
std::vector<std::string> StubFolders();
std::optional<std::string> FindStub(StubKind kind);

}  // namespace sfx
