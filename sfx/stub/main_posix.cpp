// The Linux self-extractor's entry point.
#include <string>
#include <vector>

#include "stub_program.h"

int main(int argc, char** argv) {
    std::string program = argc > 0 && argv[0] ? argv[0] : "sfx";
    program = program.substr(program.rfind('/') + 1);
    return sfx::RunStub(TARVO_SFX_FORM, program, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
