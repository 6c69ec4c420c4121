// The commands of tarvo-cli: one file each (cmd_NAME.cpp), one line each in
// the table of command_table.cpp.
#pragma once

#include "options.h"

namespace cli {

// Exit status of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // the operation failed, found errors or matched nothing
inline constexpr int kExitUsage = 2;       // bad usage, or the archive cannot be opened

int RunList(const Options& options);
int RunTest(const Options& options);
int RunExtract(const Options& options);
int RunSpan(const Options& options);
int RunFormat(const Options& options);
int RunAdd(const Options& options);
int RunDelete(const Options& options);
int RunRebuild(const Options& options);
int RunSort(const Options& options);
int RunRecompress(const Options& options);
int RunComment(const Options& options);
int RunEntryComment(const Options& options);
int RunHelp(const Options& options);

}  // namespace cli
