// Split archives on host files (NAME.z01, NAME.z02, ..., NAME.zip): those zip -s
// writes read by every command, ours written by add --split and read by 7-Zip
// and, joined by zip -s 0, by Info-ZIP unzip; the rewrites refuse them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/zip_file.h"
#include "platform/file_faults.h"
#include "span_fixture.h"

namespace span_testing {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class SplitArchive : public SpanFixture {
protected:
    void SetUp() override {
        SpanFixture::SetUp();
        // No diskette drives: the pieces are host files.
        useSettings("[Tarvo10]\n");
        // Each file runs over at most two pieces of 1 MiB: zip -s 0 joins no
        // more than that correctly.
        for (const char* name : {"one.bin", "two.bin", "three.bin"}) sourceFile(name, 700000, name[1]);
        std::ofstream(scratch.file("src/words.txt")) << std::string(200000, 'w') << "\n";
        ::mkdir(scratch.file("src/empty").c_str(), 0700);
    }
    testing_support::PeerResult inScratch(std::vector<std::string> argv) {
        // The peers store the paths they are given: relative ones, from the scratch folder.
        std::string command = "cd \"$1\" && shift && exec \"$@\"";
        argv.insert(argv.begin(), {"sh", "-c", command, "sh", scratch.file("")});
        return testing_support::runPeer(argv);
    }
    // Every file below src, extracted into `out`, equals its source.
    void expectExtracted(const std::string& out) {
        for (const char* name : {"one.bin", "two.bin", "three.bin", "words.txt"})
            EXPECT_EQ(testing_support::readHostFile(out + "/src/" + name),
                      testing_support::readHostFile(scratch.file(std::string("src/") + name)))
                << name;
        struct stat st {};
        EXPECT_TRUE(::stat((out + "/src/empty").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
};

// zip -s writes its pieces with a lower-case z also beside NAME.ZIP.
TEST_F(SplitArchive, SetsWrittenByZipAreListedTestedAndExtractedExactly) {
    for (const std::string name : {"zs.zip", "ZS.ZIP"}) {
        SCOPED_TRACE(name);
        auto made = inScratch({"zip", "-q", "-r", "-s", "1m", name, "src"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const std::string stem = name.substr(0, 2);
        ASSERT_TRUE(Exists(scratch.file(stem + ".z02")));
        const std::string archive = scratch.file(name);

        auto listed = cli({"list", archive});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        EXPECT_NE(listed.output.find("src/three.bin\t700000\t"), std::string::npos) << listed.output;
        auto tested = cli({"test", archive});
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
        EXPECT_NE(tested.output.find("Zip file verified !"), std::string::npos) << tested.output;
        const std::string out = scratch.file("out-" + stem);
        auto extracted = cli({"extract", archive, "--to", out});
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        expectExtracted(out);
        // Nothing is asked: a piece is a file, not a diskette to insert.
        EXPECT_EQ(extracted.output.find("Please insert"), std::string::npos) << extracted.output;
    }
}

// A piece that is not there is named, and the command fails; the pieces that
// are there still serve the entries on them.
TEST_F(SplitArchive, AMissingPieceIsNamed) {
    ASSERT_EQ(inScratch({"zip", "-q", "-r", "-s", "1m", "zs.zip", "src"}).exitCode, 0);
    ASSERT_EQ(::rename(scratch.file("zs.z02").c_str(), scratch.file("away").c_str()), 0);
    auto tested = cli({"test", scratch.file("zs.zip")});
    EXPECT_EQ(tested.exitCode, 1) << tested.output;
    EXPECT_NE(tested.output.find("Piece of the split archive not found : " + scratch.file("zs.z02") + " !"),
              std::string::npos)
        << tested.output;
    EXPECT_NE(tested.output.find("Disk #2 was not given : the archive was not read to its end !"), std::string::npos)
        << tested.output;
    EXPECT_EQ(tested.output.find("Please insert"), std::string::npos) << tested.output;
}

// add --split writes pieces of the size asked for, the last one as NAME.zip, that 7-Zip tests clean and Info-ZIP joins and tests; ours reads
// them back, also encrypted.
TEST_F(SplitArchive, AddSplitWritesPiecesThePeersRead) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string password;
        bool unzipReads;  // Info-ZIP unzip has no AES
    };
    const std::vector<Case> cases{
        {"plain", {}, "", true},
        {"traditional", {"--password", "sp lit"}, "sp lit", true},
        {"aes256", {"--password", "sp lit", "--encryption", "aes256"}, "sp lit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".zip";
        std::vector<std::string> args{"add", name, "src", "--recurse", "--split", "1m"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.begin(), TARVO_CLI);
        auto made = inScratch(args);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const std::string stem = scratch.file(c.what);
        // A piece ends early only where a header would not fit whole.
        for (const char* piece : {".z01", ".z02"}) {
            const auto size = testing_support::readHostFile(stem + piece).size();
            EXPECT_LE(size, 1048576u) << piece;
            EXPECT_GT(size, 1048576u - 1024) << piece;
        }
        EXPECT_FALSE(Exists(stem + ".z03"));
        EXPECT_LT(testing_support::readHostFile(stem + ".zip").size(), 1048576u);

        std::vector<std::string> seven{"7zz", "t", stem + ".zip"};
        if (!c.password.empty()) seven.push_back("-p" + c.password);
        auto checked = testing_support::runPeer(seven);
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        EXPECT_NE(checked.output.find("Everything is Ok"), std::string::npos) << checked.output;

        const std::string joined = stem + "-joined.zip";
        auto join = testing_support::runPeer({"zip", "-q", "-s", "0", stem + ".zip", "--out", joined});
        ASSERT_EQ(join.exitCode, 0) << join.output;
        std::vector<std::string> unzip{"unzip", "-tq", joined};
        if (!c.password.empty()) unzip.insert(unzip.begin() + 1, {"-P", c.password});
        if (c.unzipReads) {
            auto unzipped = testing_support::runPeer(unzip);
            EXPECT_EQ(unzipped.exitCode, 0) << unzipped.output;
        }

        const std::string out = stem + "-out";
        std::vector<std::string> extract{"extract", stem + ".zip", "--to", out};
        if (!c.password.empty()) extract.insert(extract.end(), {"--password", c.password});
        auto extracted = cli(extract);
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        expectExtracted(out);
    }
}

// A central directory that runs over several pieces, and headers that meet
// the end of a piece: zip's set is read with every entry; ours keeps each
// header whole within a piece, as the peers need to read it.
TEST_F(SplitArchive, ManyEntriesOverManyPiecesAreAllThere) {
    const std::string many = scratch.file("many");
    ASSERT_EQ(::mkdir(many.c_str(), 0700), 0);
    for (int i = 0; i < 1500; ++i)
        std::ofstream(many + "/a_rather_long_file_name_" + std::to_string(i) + ".txt") << "file " << i << "\n";
    auto made = inScratch({"zip", "-q", "-r", "-s", "64k", "zm.zip", "many"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    auto listed = cli({"list", scratch.file("zm.zip")});
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 1501) << listed.output.substr(0, 200);
    auto tested = cli({"test", scratch.file("zm.zip")});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;

    const std::string ours = scratch.file("ours.zip");
    ASSERT_EQ(cli({"add", ours, many, "--split", "64k"}).exitCode, 0);
    ASSERT_TRUE(Exists(scratch.file("ours.z03")));
    auto checked = testing_support::runPeer({"7zz", "t", ours});
    EXPECT_NE(checked.output.find("Everything is Ok"), std::string::npos) << checked.output;
    const std::string joined = scratch.file("joined.zip");
    ASSERT_EQ(testing_support::runPeer({"zip", "-q", "-s", "0", ours, "--out", joined}).exitCode, 0);
    auto unzipped = testing_support::runPeer({"unzip", "-tq", joined});
    EXPECT_EQ(unzipped.exitCode, 0) << unzipped.output;
    auto ourList = cli({"list", "-1", ours});
    const std::string& names = ourList.output;
    std::size_t files = 0;
    for (auto at = names.find(".txt\n"); at != std::string::npos; at = names.find(".txt\n", at + 1)) ++files;
    EXPECT_EQ(files, 1500u);
}

// What fits in one piece is an ordinary archive, as zip -s makes it.
TEST_F(SplitArchive, ASetThatFitsOnePieceIsAnOrdinaryArchive) {
    const std::string archive = scratch.file("small.zip");
    auto made = cli({"add", archive, scratch.file("src/words.txt"), "--split", "64k"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_FALSE(Exists(scratch.file("small.z01")));
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    EXPECT_FALSE(zip.Spanned);
    EXPECT_EQ(zip.Count(), 1u);
    auto tested = testing_support::runPeer({"unzip", "-tq", archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

// The rewrites refuse a split archive as they refuse a set of diskettes; its
// comment, written in place on the last piece, is a change it takes.
TEST_F(SplitArchive, RewritesRefuseItAndItsCommentChanges) {
    const std::string archive = scratch.file("set.zip");
    ASSERT_EQ(cli({"add", archive, scratch.file("src"), "--recurse", "--split", "1m"}).exitCode, 0);
    std::vector<std::vector<std::uint8_t>> before;
    for (const std::string piece : {"set.z01", "set.z02", "set.zip"})
        before.push_back(testing_support::readHostFile(scratch.file(piece)));
    const std::vector<std::vector<std::string>> commands{
        {"add", archive, scratch.file("src/words.txt")},
        {"delete", archive, "*"},
        {"sort", archive},
        {"recompress", archive, "--level", "1"},
        {"rebuild", archive},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("Cannot update Spanned file !"), std::string::npos) << r.output;
    }
    std::size_t i = 0;
    for (const std::string piece : {"set.z01", "set.z02", "set.zip"})
        EXPECT_EQ(testing_support::readHostFile(scratch.file(piece)), before[i++]) << piece;

    ASSERT_EQ(cli({"comment", archive, "--set", "in pieces"}).exitCode, 0);
    auto shown = cli({"comment", archive});
    EXPECT_EQ(shown.output, "in pieces\n");
    auto checked = testing_support::runPeer({"7zz", "t", archive});
    EXPECT_NE(checked.output.find("Everything is Ok"), std::string::npos) << checked.output;
}

// A split size out of range, an option a new archive cannot take, a name
// without .zip, a diskette or an archive that exists: refused before anything
// is written.
TEST_F(SplitArchive, BadSplitRequestsAreRefused) {
    const std::string existing = scratch.file("there.zip");
    testing_support::writeHostFile(existing, {'x'});
    const std::vector<std::vector<std::string>> cases{
        {"new.zip", "--split", "63k"},
        {"new.zip", "--split", "0"},
        {"new.zip", "--split", "1x"},
        {"new.zip", "--split", "4g"},
        {"new.zip", "--split", "m"},
        {"new.zip", "--split", "1m", "--update"},
        {"new.zip", "--split", "1m", "--symlinks"},
        {"new.arc", "--split", "1m"},
        {"a:NEW.ZIP", "--split", "1m"},
        {existing, "--split", "1m"},
    };
    for (auto args : cases) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const std::string archive = args[0].find('/') == std::string::npos && args[0].find(':') == std::string::npos
                                        ? scratch.file(args[0])
                                        : args[0];
        args[0] = archive;
        args.insert(args.begin() + 1, scratch.file("src/words.txt"));
        args.insert(args.begin(), "add");
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_FALSE(Exists(scratch.file("new.z01")));
        EXPECT_FALSE(Exists(scratch.file("new.zip")));
    }
    EXPECT_EQ(testing_support::readHostFile(existing), std::vector<std::uint8_t>{'x'});
}

// A split write that fails (the disk fills up) leaves none of its pieces.
TEST_F(SplitArchive, AFailedSplitWriteLeavesNoPiece) {
    engine::FileList files;
    for (const char* name : {"one.bin", "two.bin", "three.bin"}) files.push_back({scratch.file(std::string("src/") + name), 0});
    engine::TZipFile zip;
    zip.ArchiveName = scratch.file("full.zip");
    zip.SplitSize = 1 << 20;
    {
        platform::faults::ScopedFaults faults;
        platform::faults::FailWritesFrom(60);
        EXPECT_FALSE(zip.AddFilesSpanned(files, true, false, false, ""));
    }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Disk error or Disk full !");
    for (const char* piece : {"full.z01", "full.z02", "full.zip"}) EXPECT_FALSE(Exists(scratch.file(piece))) << piece;
}

}  // namespace
}  // namespace span_testing
