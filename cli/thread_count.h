// --threads N of the commands that compress or expand many entries.
#pragma once

#include "options.h"

namespace cli {

// The workers --threads asks for, every usable core without it; false for a
// value that is not a whole number from 1 to kMostThreads.
bool ParseThreads(const Options& options, unsigned& threads);

inline constexpr unsigned kMostThreads = 1024;
inline constexpr const char* kThreadsUsage = "--threads takes a whole number from 1 to 1024";

}  // namespace cli
