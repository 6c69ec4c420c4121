// The two self-extracting programs: the archive appended to their own file,
// listed, tested or extracted. The full one takes options and asks where to
// extract and whether to replace files; the junior one extracts into the
// current folder, keeps files that exist and asks only for passwords.
#pragma once

#include <string>
#include <vector>

namespace sfx {

// `program` is the name the program was started under (for messages), `args`
// the arguments after it. Each gives the exit status: 0 done, 1 some entries
// failed, 2 bad usage or no sound archive attached.
int RunFullProgram(const std::string& program, const std::vector<std::string>& args);
int RunJuniorProgram(const std::string& program, const std::vector<std::string>& args);

// True for the ways of asking for the usage: -h, --help, -? and /?.
inline bool IsHelpOption(const std::string& arg) { return arg == "-h" || arg == "--help" || arg == "-?" || arg == "/?"; }

}  // namespace sfx
