// The Windows self-extractor's entry point (TARVO_SFX_PROGRAM: the full or the junior program):
// arguments in UTF-16, turned into UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "sfx/console.h"
#include "sfx/wide_text.h"
#include "stub_program.h"

int wmain(int argc, wchar_t** argv) {
    std::string program = argc > 0 && argv[0] ? sfx::Narrow(argv[0]) : "sfx.exe";
    program = program.substr(program.find_last_of("\\/") + 1);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sfx::Narrow(argv[i]));
    const int status = TARVO_SFX_PROGRAM(program, args);
    sfx::console::Linger();
    return status;
}
