// What the engine's tests share beside the archive builder: a directory of
// their own, a scripted user and a small archive's members.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_builder.h"

namespace testzip {

// A private directory for one test's files, removed afterwards.
class TempDir {
public:
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string p = dir_.file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::string& Path() const { return dir_.path(); }

private:
    test_support::ScratchDir dir_;
};

// A scripted user whose surprises fail the test.
struct User : platform::ScriptedResponder {
    User() : platform::ScriptedResponder([](const std::string& what) { ADD_FAILURE() << what; }) {}
};

inline std::vector<Member> ThreeMembers() {
    return {{"README.TXT", "hello\r\n"}, {"DOCS/READ.ME", "read me"}, {"DOCS/", ""}};
}

}  // namespace testzip
