// tarvo-cli add --volume-label and the write-back question of extract, on
// diskette images made by mkfs.fat and mcopy and checked with mlabel and
// fsck.fat; host paths carry no label either way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "peer_process.h"
#include "scratch_dir.h"
#include "test_support/scoped_environment.h"

namespace {

using testing_support::runPeer;

class LabelCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string ini = scratch.file("tarvo.ini");
        std::ofstream(ini) << "[Drives]\nA=" << image('A') << "\nB=" << image('B') << "\n";
        settingsFile_.emplace("TARVO_INI", ini);
        note = scratch.file("note.txt");
        std::ofstream(note) << "Notes kept on the diskette, to be found again.\n";
    }
    void TearDown() override { settingsFile_.reset(); }

    std::string image(char drive) const { return scratch.file(std::string(1, drive) + ".img"); }
    // A 1.44 MB diskette in `drive`, with `label` unless it is empty.
    void makeDiskette(char drive, const std::string& label) {
        std::remove(image(drive).c_str());
        std::vector<std::string> argv{"mkfs.fat", "-C", image(drive), "1440"};
        if (!label.empty()) argv.insert(argv.begin() + 1, {"-n", label});
        auto made = runPeer(argv);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    void copyOnto(char drive, const std::string& host, const std::string& name) {
        auto copied = runPeer({"mcopy", "-i", image(drive), host, "::" + name});
        ASSERT_EQ(copied.exitCode, 0) << copied.output;
    }
    std::string labelOf(char drive) { return runPeer({"mlabel", "-i", image(drive), "-s", "::"}).output; }
    testing_support::PeerResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), TARVO_CLI);
        return runPeer(args);
    }

    testing_support::ScratchDir scratch;
    std::string note;

private:
    std::optional<ScopedEnvironment> settingsFile_;
};

TEST_F(LabelCommandLine, TheLabelOfTheFirstFilesDisketteGoesInAndIsWrittenBackToAnother) {
    const struct {
        const char* label;
        const char* entry;  // the stored name: the label as a directory search names it
    } cases[] = {{"HOLIDAY", "HOLIDAY"}, {"PKBACK# 001", "PKBACK#.001"}, {"PHOTOS 1995", "PHOTOS 1.995"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = scratch.file(std::string("a") + c.entry + ".zip");
        makeDiskette('A', c.label);
        copyOnto('A', note, "NOTE.TXT");
        makeDiskette('B', "");

        auto added = cli({"add", archive, "A:\\NOTE.TXT", "--volume-label"});
        ASSERT_EQ(added.exitCode, 0) << added.output;
        auto listed = cli({"list", archive});
        EXPECT_NE(listed.output.find("0\tNOTE.TXT\t"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find(std::string("1\t") + c.entry + "\t0\t0\tStored"), std::string::npos)
            << listed.output;
        EXPECT_NE(listed.output.find("------V"), std::string::npos) << listed.output;
        auto peer = runPeer({"unzip", "-Z", archive});
        EXPECT_NE(peer.output.find("2 files"), std::string::npos) << peer.output;

        // Testing asks nothing and writes nothing.
        auto tested = cli({"test", archive});
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
        EXPECT_EQ(tested.output.find("Write volume ID"), std::string::npos) << tested.output;

        // The root named with its backslash, as a user of the drive writes it.
        auto extracted = cli({"extract", archive, "--to", "B:\\", "--yes"});
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        EXPECT_NE(extracted.output.find(std::string("Write volume ID : \"") + c.entry + "\" ?"), std::string::npos)
            << extracted.output;
        EXPECT_NE(labelOf('B').find(std::string("Volume label is ") + c.label), std::string::npos) << labelOf('B');
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image('B'), &report)) << report;
        auto back = runPeer({"mtype", "-i", image('B'), "::NOTE.TXT"});
        EXPECT_EQ(back.output, "Notes kept on the diskette, to be found again.\n");
    }
}

TEST_F(LabelCommandLine, NoAndAnExistingLabelLeaveTheTargetsLabelAsItWas) {
    makeDiskette('A', "HOLIDAY");
    copyOnto('A', note, "NOTE.TXT");
    const std::string archive = scratch.file("held.zip");
    ASSERT_EQ(cli({"add", archive, "a:NOTE.TXT", "--volume-label"}).exitCode, 0);

    // Without a terminal the question gets its safe answer, No.
    makeDiskette('B', "");
    auto unattended = cli({"extract", archive, "--to", "B:"});
    EXPECT_EQ(unattended.exitCode, 0) << unattended.output;
    EXPECT_NE(unattended.output.find("Write volume ID : \"HOLIDAY\" ?"), std::string::npos) << unattended.output;
    EXPECT_EQ(labelOf('B').find("HOLIDAY"), std::string::npos) << labelOf('B');

    // A diskette that has a label keeps it: a second label cannot be created.
    makeDiskette('B', "WORK");
    auto answered = cli({"extract", archive, "--to", "b:", "--yes", "--overwrite", "always"});
    EXPECT_EQ(answered.exitCode, 0) << answered.output;
    EXPECT_NE(labelOf('B').find("Volume label is WORK"), std::string::npos) << labelOf('B');
    std::string report;
    EXPECT_TRUE(testing_support::fsckClean(image('B'), &report)) << report;
}

TEST_F(LabelCommandLine, HostPathsHaveNoLabelToStoreOrWrite) {
    // The first file on a host path: nothing but the file goes in.
    const std::string plain = scratch.file("plain.zip");
    ASSERT_EQ(cli({"add", plain, note, "--volume-label"}).exitCode, 0);
    auto listed = cli({"list", plain});
    EXPECT_NE(listed.output.find("note.txt"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("\n1\t"), std::string::npos) << listed.output;

    // An archive's label entry extracted to a host directory writes nothing there.
    makeDiskette('A', "HOLIDAY");
    copyOnto('A', note, "NOTE.TXT");
    const std::string labelled = scratch.file("labelled.zip");
    ASSERT_EQ(cli({"add", labelled, "A:\\NOTE.TXT", "--volume-label"}).exitCode, 0);
    const std::string out = scratch.file("out");
    auto extracted = cli({"extract", labelled, "--to", out, "--yes"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
    struct stat st {};
    EXPECT_EQ(::stat((out + "/NOTE.TXT").c_str(), &st), 0);
    EXPECT_NE(::stat((out + "/HOLIDAY").c_str(), &st), 0);
    EXPECT_NE(labelOf('A').find("Volume label is HOLIDAY"), std::string::npos);
}

}  // namespace
