// Rewrites of archives on diskettes. A plain archive on one diskette is built
// anew in the temporary folder and copied over the old one; the complete copy
// is kept, under the name the status line gives, until the copy is done. The
// directory of a set is written in place on its last diskette. Either way the
// file ends with the new end record. A kill at any change leaves the old
// archive, the new one, or the announced complete copy.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include "engine/zip_file.h"
#include "span_fixture.h"
#include "test_support/killed_run.h"

namespace span_testing {
namespace {

using testing_support::readHostFile;
using testing_support::runPeer;
using testing_support::writeHostFile;
using test_support::RunEnd;
using test_support::RunKilledAt;

// TARVO_LONG_SWEEPS=1: every change a kill point, not a spread of them.
bool LongSweeps() {
    const char* v = std::getenv("TARVO_LONG_SWEEPS");
    return v && *v && *v != '0';
}

class DisketteRewrite : public SpanFixture {
protected:
    void SetUp() override {
        SpanFixture::SetUp();
        tmp = scratch.file("tmp");
        ::mkdir(tmp.c_str(), 0700);
        const char* old = std::getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        if (old) oldTmp_ = old;
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        SpanFixture::TearDown();
    }

    // a:ARC.ZIP on a formatted 1.44 MB diskette, holding `count` files.
    void makeArchive(std::size_t count) {
        ASSERT_EQ(runPeer({"mkfs.fat", "-C", image(1), "1440"}).exitCode, 0);
        mapDrive(1440);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.CreateNew(archive));
        zip.Close();
        ASSERT_TRUE(zip.Open(archive));
        engine::FileList list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({sourceFile("f" + std::to_string(i) + ".bin", 40000 + i * 1000, 10 + i), 0});
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    }
    std::vector<std::uint8_t> onDiskette() { return archiveOn(1, "ARC.ZIP"); }
    // Info-ZIP's verdict on bytes copied off the diskette.
    int unzipTest(const std::vector<std::uint8_t>& bytes) {
        const std::string copy = scratch.file("check.zip");
        writeHostFile(copy, bytes);
        return runPeer({"unzip", "-tqq", copy}).exitCode;
    }
    std::vector<std::string> tempFiles(const std::string& suffix = "") const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(tmp.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name.rfind("FSY", 0) == 0 && (suffix.empty() || name.ends_with(suffix))) names.push_back(name);
            }
            ::closedir(d);
        }
        return names;
    }
    // The next run of the program removes what a killed one left in the temporary folder.
    void nextRun() { runPeer({TARVO_CLI, "list", scratch.file("none.zip")}); }

    const std::string archive = "a:ARC.ZIP";
    std::string tmp;

private:
    std::string oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(DisketteRewrite, ADeleteIsCopiedOverTheArchiveThroughAnAnnouncedCopy) {
    makeArchive(3);
    std::vector<std::string> status;
    engine::TZipFile zip;
    zip.OnStatusMessage = [&](engine::TZipFile*, const std::string& m) { status.push_back(m); };
    ASSERT_TRUE(zip.Open(archive));
    zip.DeleteEntry(1);
    ASSERT_TRUE(zip.Compact());
    zip.Close();
    bool announced = false;
    for (const auto& s : status)
        if (s.rfind("Copying to target, file is in : \"" + tmp + "/FSY", 0) == 0 && s.ends_with(".zip\"")) announced = true;
    EXPECT_TRUE(announced);
    EXPECT_EQ(tempFiles(), std::vector<std::string>{}) << "the copy goes once the archive is complete";
    EXPECT_EQ(unzipTest(onDiskette()), 0);
    std::string report;
    EXPECT_TRUE(testing_support::fsckClean(image(1), &report)) << report;
}

// The file is cut after the new end record: a shorter directory leaves no old
// end record behind, which the search from the end would find first.
TEST_F(DisketteRewrite, AShorterDirectoryEndsTheFileOnADisketteAndOnASet) {
    makeArchive(2);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string name;
        unsigned lastDisk;
    };
    const Case cases[] = {
        {"one diskette", [] {}, archive, 1},
        {"set of two",
         [&] {
             for (unsigned n = 1; n <= 3; ++n) ::unlink(image(n).c_str());
             mapDrive(360);
             engine::FileList files{{sourceFile("big.bin", 400000, 4), 0}, {sourceFile("small.bin", 3000, 5), 0}};
             engine::TZipFile zip;
             zip.ArchiveName = "a:SET.ZIP";
             ASSERT_TRUE(zip.AddFilesSpanned(files, true, true, false, ""));
         },
         "a:SET.ZIP", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        for (const char* comment : {"the first archive comment", "second"}) {
            engine::TZipFile zip;
            ASSERT_TRUE(zip.Open(c.name));
            // The long entry comment only comes with the first archive comment.
            zip.SetEntryComment(0, comment[1] == 'h' ? std::string(3000, 'c') : std::string());
            zip.SetArchiveComment(comment);
            ASSERT_TRUE(zip.Flush());
        }
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(c.name));
        ASSERT_NE(zip.ArchiveComment(), nullptr);
        EXPECT_EQ(*zip.ArchiveComment(), "second");
        EXPECT_EQ(zip.EntryComment(0), std::nullopt);
        const auto piece = archiveOn(c.lastDisk, c.name.substr(2));
        ASSERT_GE(piece.size(), 28u);
        EXPECT_EQ(std::string(piece.end() - 28, piece.end() - 24), "PK\x05\x06");
        EXPECT_EQ(std::string(piece.end() - 6, piece.end()), "second");
    }
}

TEST_F(DisketteRewrite, AKilledRewriteLeavesTheOldTheNewOrTheAnnouncedCopy) {
    makeArchive(3);
    const auto imageBefore = readHostFile(image(1));
    const auto before = onDiskette();
    auto run = [&] {
        engine::TZipFile zip;
        if (!zip.Open(archive)) return false;
        zip.DeleteEntry(0);
        const bool ok = zip.Compact();
        zip.NeedsRewrite = false;
        return ok;
    };
    long changes = 0;
    ASSERT_EQ(RunKilledAt(0, run, &changes), RunEnd::Finished);
    const auto after = onDiskette();
    ASSERT_EQ(unzipTest(after), 0);
    int duringTheCopy = 0;
    for (int n : test_support::KillPoints(changes, 60, LongSweeps())) {
        SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
        writeHostFile(image(1), imageBefore);
        for (const auto& name : tempFiles()) ::unlink((tmp + "/" + name).c_str());
        ASSERT_EQ(RunKilledAt(n, run), RunEnd::Killed);
        const auto left = onDiskette();
        const auto kept = tempFiles(".zip");
        if (left != before && left != after) {
            ++duringTheCopy;
            ASSERT_EQ(kept.size(), 1u) << "a damaged archive and no complete copy";
            EXPECT_EQ(readHostFile(tmp + "/" + kept[0]), after);
        }
        nextRun();
        EXPECT_EQ(tempFiles().size(), kept.size()) << "only the announced copy may stay";
        if (HasFailure()) break;
    }
    EXPECT_GT(duringTheCopy, 0) << "no kill fell into the copy over the archive";
}

TEST_F(DisketteRewrite, AKilledSpanLeavesNoTemporaryFileAfterTheNextRun) {
    // Formatted blank diskettes, laid in anew before every run.
    ASSERT_EQ(runPeer({"mkfs.fat", "-C", scratch.file("blank.img"), "360"}).exitCode, 0);
    const auto blank = readHostFile(scratch.file("blank.img"));
    engine::FileList files{{sourceFile("one.bin", 250000, 1), 0}, {sourceFile("two.bin", 150000, 2), 0}};
    auto run = [&] {
        engine::TZipFile zip;
        zip.ArchiveName = "a:SET.ZIP";
        engine::FileList list = files;
        return zip.AddFilesSpanned(list, true, false, false, "");
    };
    long changes = 0;
    for (unsigned d = 1; d <= 2; ++d) writeHostFile(image(d), blank);
    mapDrive(360);
    ASSERT_EQ(RunKilledAt(0, run, &changes), RunEnd::Finished);
    for (int n : test_support::KillPoints(changes, 60, LongSweeps())) {
        for (unsigned d = 1; d <= 2; ++d) writeHostFile(image(d), blank);
        mapDrive(360);
        ASSERT_EQ(RunKilledAt(n, run), RunEnd::Killed) << "change " << n << " of " << changes;
        nextRun();
        EXPECT_EQ(tempFiles(), std::vector<std::string>{}) << "killed before change " << n;
        if (HasFailure()) break;
    }
    for (unsigned d = 1; d <= 2; ++d) writeHostFile(image(d), blank);
    mapDrive(360);
    ASSERT_EQ(RunKilledAt(0, run), RunEnd::Finished);
    mapDrive(360);  // the last diskette of the set in the drive
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    EXPECT_EQ(zip.Count(), 2u);
}

}  // namespace
}  // namespace span_testing
