// The Linux self-extractor's entry point (TARVO_SFX_PROGRAM: the full or the junior program).
#include <string>
#include <vector>

#include "stub_program.h"

int main(int argc, char** argv) {
    std::string program = argc > 0 && argv[0] ? argv[0] : "sfx";
    program = program.substr(program.rfind('/') + 1);
    return TARVO_SFX_PROGRAM(program, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
