// The commands of tarvo-cli: one file each (cmd_NAME.cpp), one line each in
// the dispatch table of main.cpp.
#pragma once

#include "options.h"

namespace cli {

// Exit status of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // the operation failed or found errors
inline constexpr int kExitUsage = 2;       // bad usage, or the archive cannot be opened

int RunList(const Options& options);
int RunTest(const Options& options);
int RunExtract(const Options& options);
int RunAdd(const Options& options);
int RunDelete(const Options& options);

}  // namespace cli
