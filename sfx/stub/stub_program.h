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
// failed, 2 bad usage or no sound archive attached (130, 143: interrupted).
int RunFullProgram(const std::string& program, const std::vector<std::string>& args);
int RunJuniorProgram(const std::string& program, const std::vector<std::string>& args);

// What the usage adds to the exit statuses: on Linux an interrupt ends the
// program with 130 or 143 (sfx/interrupt.h).
#if defined(_WIN32)
inline constexpr const char* kInterruptedStatus = "";
#else
inline constexpr const char* kInterruptedStatus = ",\n130 or 143 interrupted";
#endif

// True for the ways of asking for the usage: -h, --help, -? and /?.
inline bool IsHelpOption(const std::string& arg) { return arg == "-h" || arg == "--help" || arg == "-?" || arg == "/?"; }

}  // namespace sfx
