// tarvo-cli add and delete against the peer tools: what they write is read
// back by Info-ZIP unzip, 7-Zip and Python's zipfile, holding exactly the
// source files.
#include <gtest/gtest.h>

#include <map>

#include "add_fixture.h"

namespace addtest {
namespace {

using InteropTest = SourceTreeFixture;

struct Variant {
    int level;
    std::string password;
    bool paths;
};

class LevelPasswordPaths : public InteropTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(LevelPasswordPaths, PeersReadExactlyTheSourceFiles) {
    const Variant v = GetParam();
    std::string archive = Path("out.zip");
    std::vector<std::string> argv = {Cli(), "add", archive, Path("src"), "--recurse", "--level", std::to_string(v.level)};
    if (!v.paths) argv.push_back("--no-paths");
    if (!v.password.empty()) argv.insert(argv.end(), {"--password", v.password});
    RunResult add = RunProgram(argv);
    ASSERT_EQ(add.status, 0) << add.output;
    EXPECT_TRUE(Leftovers().empty());

    std::map<std::string, std::uint32_t> expected;
    for (const auto& [name, bytes] : sources_) {
        std::string stored = v.paths ? Path(name).substr(1) : fs::path(name).filename().string();
        expected[stored] = CrcOf(bytes);
    }
    // The folders walked go in with their paths; without paths their titles would say nothing.
    if (v.paths)
        for (const auto& folder : folders_) expected[Path(folder).substr(1)] = 0;
    std::map<std::string, std::uint32_t> seen;
    for (const auto& m : PythonMembers(archive, v.password)) seen[m.name] = m.crc;
    EXPECT_EQ(seen, expected);

    std::vector<std::string> unzip = {"unzip", "-t"};
    if (!v.password.empty()) unzip.insert(unzip.end(), {"-P", v.password});
    unzip.push_back(archive);
    RunResult u = RunProgram(unzip);
    EXPECT_EQ(u.status, 0) << u.output;
    RunResult s = RunProgram({"7zz", "t", "-p" + v.password, archive});
    EXPECT_EQ(s.status, 0) << s.output;

    // Extracted by unzip, the files are the sources byte for byte.
    std::vector<std::string> x = {"unzip", "-q", "-o"};
    if (!v.password.empty()) x.insert(x.end(), {"-P", v.password});
    x.insert(x.end(), {archive, "-d", Path("x")});
    ASSERT_EQ(RunProgram(x).status, 0);
    for (const auto& [name, bytes] : sources_) {
        std::string stored = v.paths ? Path(name).substr(1) : fs::path(name).filename().string();
        EXPECT_EQ(ReadBytes(Path("x/" + stored)), bytes) << stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LevelPasswordPaths,
                         ::testing::Values(Variant{1, "", true}, Variant{3, "", false}, Variant{6, "", true},
                                           Variant{9, "", false}, Variant{1, "s3cret", false},
                                           Variant{3, "s3cret", true}, Variant{6, "s3cret", false},
                                           Variant{9, "s3cret", true}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.password.empty() ? "" : "Password") +
                                    (info.param.paths ? "Paths" : "Titles");
                         });

TEST_F(InteropTest, NamesBeyondAsciiComeBackUnchanged) {
    // Every name that is not pure ASCII is stored as UTF-8 and marked so.
    const std::vector<std::string> names = {"café.txt", "日本語.txt", "Łódź ünï.txt"};
    std::vector<std::string> argv = {Cli(), "add", Path("names.zip"), "--no-paths"};
    for (const auto& n : names) argv.push_back(File("n/" + n, "content of " + n));
    ASSERT_EQ(RunProgram(argv).status, 0);
    std::vector<std::string> seen;
    for (const auto& m : PythonMembers(Path("names.zip"))) seen.push_back(m.name);
    EXPECT_EQ(seen, names);
    ASSERT_EQ(RunProgram({"unzip", "-q", Path("names.zip"), "-d", Path("out")}).status, 0);
    for (const auto& n : names) EXPECT_EQ(ReadBytes(Path("out/" + n)), "content of " + n) << n;
}

TEST_F(InteropTest, MoveDeletesSourcesOnlyAfterSuccess) {
    std::string archive = Path("move.zip");
    // Freshening into a new archive finds nothing to do: the sources stay.
    RunResult fail = RunProgram({Cli(), "add", archive, Path("src"), "--recurse", "--freshen", "--move"});
    EXPECT_EQ(fail.status, 1);
    EXPECT_NE(fail.output.find("Nothing to do !"), std::string::npos);
    EXPECT_TRUE(fs::exists(Path("src/readme.txt")));
    RunResult ok = RunProgram({Cli(), "add", archive, Path("src"), "--recurse", "--move"});
    ASSERT_EQ(ok.status, 0) << ok.output;
    EXPECT_FALSE(fs::exists(Path("src/readme.txt")));
    EXPECT_FALSE(fs::exists(Path("src/sub/notes.txt")));
    EXPECT_FALSE(fs::exists(Path("src/empty.txt")));
    EXPECT_TRUE(fs::exists(Path("src/sub")));
    EXPECT_EQ(PythonMembers(archive).size(), sources_.size() + folders_.size());
}

TEST_F(InteropTest, TheArchiveInsideTheAddedTreeIsLeftOut) {
    std::string archive = Path("src/inside.zip");
    ASSERT_EQ(RunProgram({Cli(), "add", archive, Path("src/readme.txt")}).status, 0);
    RunResult again = RunProgram({Cli(), "add", archive, Path("src"), "--recurse", "--no-paths"});
    ASSERT_EQ(again.status, 0) << again.output;
    std::vector<std::string> names;
    for (const auto& m : PythonMembers(archive)) names.push_back(m.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "inside.zip"), 0);
}

TEST_F(InteropTest, DeleteByMasksCompactsOnceOrSaysNoFilesFound) {
    std::string archive = Path("del.zip");
    ASSERT_EQ(RunProgram({Cli(), "add", archive, Path("src"), "--recurse"}).status, 0);
    const std::string before = ReadBytes(archive);
    RunResult none = RunProgram({Cli(), "delete", archive, "--masks", "*.XYZ"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("No files found !"), std::string::npos);
    EXPECT_EQ(ReadBytes(archive), before);
    RunResult del = RunProgram({Cli(), "delete", archive, "--masks", "*.BIN;ONE.*"});
    ASSERT_EQ(del.status, 0) << del.output;
    auto members = PythonMembers(archive);
    EXPECT_EQ(members.size(), sources_.size() - 2 + folders_.size());
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}).status, 0);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(InteropTest, BadUsageAndMissingPaths) {
    EXPECT_EQ(RunProgram({Cli(), "add", Path("u.zip")}).status, 2);
    EXPECT_EQ(RunProgram({Cli(), "add", Path("u.zip"), Path("src"), "--level", "5"}).status, 2);
    EXPECT_EQ(RunProgram({Cli(), "add", Path("u.zip"), Path("src"), "--update", "--freshen"}).status, 2);
    RunResult missing = RunProgram({Cli(), "add", Path("u.zip"), Path("nothing-here")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("No files found !"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("u.zip")));
    EXPECT_EQ(RunProgram({Cli(), "delete", Path("absent.zip"), "--masks", "*.*"}).status, 2);
}

}  // namespace
}  // namespace addtest
