// Ending on an interrupt (SIGINT or SIGTERM): the parts of the program that
// would leave something behind (a terminal without echo, a partial file)
// register how to undo it; the handler runs those steps, which do only what a
// signal handler may, and ends the program with 128 + the signal's number
// (130, 143), as tarvo-cli does.
#pragma once

namespace sfx::interrupt {

using Cleanup = void (*)();

// Adds `cleanup` to the steps of the handler, which is installed the first time.
void OnInterrupt(Cleanup cleanup);

}  // namespace sfx::interrupt
