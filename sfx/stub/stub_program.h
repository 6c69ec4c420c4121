// The self-extracting program: the archive appended to its own file, listed,
// tested or extracted. The full form takes options and asks where to extract
// and whether to replace files; the junior form extracts into the current
// folder, keeps files that exist and asks only for passwords.
#pragma once

#include <string>
#include <vector>

namespace sfx {

enum class StubForm { kFull, kJunior };

// `program` is the name the program was started under (for messages), `args`
// the arguments after it. Gives the exit status: 0 done, 1 some entries failed,
// 2 bad usage or no sound archive attached.
int RunStub(StubForm form, const std::string& program, const std::vector<std::string>& args);

}  // namespace sfx
