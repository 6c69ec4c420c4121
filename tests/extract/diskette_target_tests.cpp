// A folder on a diskette drive as the target of an extraction: every name in
// the 8.3 form the FAT12 volume gives it, folders made on the diskette and
// nothing on the host, names cut to one refused rather than written over each
// other, a file replaced only once its successor is complete beside it, a full
// diskette reported with nothing half-written left; the images checked with
// mtools and fsck.fat. A drive letter no drive stands behind is a host folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "extract_fixture.h"
#include "peer_process.h"
#include "scratch_dir.h"
#include "platform/diskette_provider.h"
#include "platform/tempfile.h"

using namespace extract_test;
namespace fs = std::filesystem;

namespace {

using testing_support::runPeer;

std::string Noise(std::size_t size, std::uint32_t seed) {
    const std::vector<std::uint8_t> bytes = testing_support::noiseBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

class DisketteTarget : public ExtractFixture {
protected:
    void SetUp() override {
        image = dir.file("disk.img");
        Format(1440);
        // A name taken for a host path would land in the working folder.
        saved = fs::current_path();
        fs::current_path(dir.file(""));
        before = FilesBelow(dir.file(""), true);
    }
    void TearDown() override {
        fs::current_path(saved);
        platform::InstallDiskettes(nullptr);
    }
    void Format(unsigned kilobytes) {
        platform::InstallDiskettes(nullptr);
        fs::remove(image);
        ASSERT_EQ(runPeer({"mkfs.fat", "-C", image, std::to_string(kilobytes)}).exitCode, 0);
        std::string why;
        auto mapping = platform::fat12::DriveMapping::parse(image, &why);
        ASSERT_TRUE(mapping) << why;
        auto drives = std::make_shared<platform::DisketteProvider>();
        drives->AddDrive('A', *mapping);
        platform::InstallDiskettes(drives);
    }
    // A file of the diskette ("BASH/README.TXT") as mtools reads it; nothing when it is not there.
    std::optional<std::string> OnDiskette(const std::string& name) {
        const auto r = runPeer({"mtype", "-i", image, "::" + name});
        if (r.exitCode != 0) return std::nullopt;
        return r.output;
    }
    std::string Listing() { return runPeer({"mdir", "-/", "-b", "-a", "-i", image, "::"}).output; }
    void ExpectSound() {
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image, &report)) << report;
        // No file of the program's own is left beside those written.
        EXPECT_EQ(Listing().find("$TV"), std::string::npos) << Listing();
        // Nothing came to the host folder the program runs in.
        EXPECT_EQ(FilesBelow(dir.file(""), true), before);
    }
    bool ExtractTo(const std::string& target) {
        std::string password;
        return zip.ExtractMatching(nullptr, target, "", "*.*", 1, password, 255);
    }
    void OpenOnDisk(const std::vector<testzip::Member>& entries) {
        WriteFile(dir.file("a.zip"), testzip::Build(entries).bytes);
        ASSERT_TRUE(zip.Open(dir.file("a.zip")));
        before = FilesBelow(dir.file(""), true);
    }

    std::string image;
    fs::path saved;
    std::vector<std::string> before;
};

TEST_F(DisketteTarget, NamesTakeTheir83FormAndFoldersAreMadeOnTheDiskette) {
    OpenOnDisk({Stored("copyright", "the copyright\n"), Stored("bash/readme.txt", "read me\n"),
                Stored("bash/completions-long/f", "deep\n"), Stored("docs/", ""), Stored("notes.tar.gz", "gz"),
                Stored(".bashrc", "rc\n")});
    for (const char* target : {"a:", "A:\\", "a:/"}) {
        SCOPED_TRACE(target);
        Format(1440);
        EXPECT_TRUE(ExtractTo(target));
        EXPECT_EQ(OnDiskette("COPYRIGH"), "the copyright\n");
        EXPECT_EQ(OnDiskette("BASH/README.TXT"), "read me\n");
        EXPECT_EQ(OnDiskette("BASH/COMPLETI/F"), "deep\n");
        EXPECT_EQ(OnDiskette("NOTES.GZ"), "gz");
        EXPECT_EQ(OnDiskette("BASHRC"), "rc\n");
        EXPECT_NE(Listing().find("::/DOCS/"), std::string::npos) << Listing();
        ExpectSound();
    }
    // One entry into the diskette's root, as a drop on the directory tree's a: gives it.
    Format(1440);
    std::string password;
    const engine::ExtractWorkList one{{"a:", 0, ""}};
    EXPECT_TRUE(zip.ExtractList(nullptr, one, password, 255, false));
    EXPECT_EQ(OnDiskette("COPYRIGH"), "the copyright\n");
    ExpectSound();
}

TEST_F(DisketteTarget, TwoNamesCutToOneAreNotWrittenOverEachOther) {
    OpenOnDisk({Stored("copyright1", "first\n"), Stored("Copyright2", "second\n"), Stored("other.txt", "other\n")});
    zip.OverwriteMode = 0;  // always: only the rule below keeps the first
    user.ExpectBox("Not extracted : \r\nCopyright2\r\n\r\nOn the diskette its name would be A:\\COPYRIGH, "
                   "which copyright1 took !");
    EXPECT_FALSE(ExtractTo("a:"));
    EXPECT_EQ(OnDiskette("COPYRIGH"), "first\n");
    EXPECT_EQ(OnDiskette("OTHER.TXT"), "other\n");
    ExpectSound();
}

TEST_F(DisketteTarget, AReplacedFileGoesOnlyForItsCompleteSuccessor) {
    Format(360);
    const std::string fresh = Noise(100000, 1), big = Noise(300000, 2);
    WriteFile(dir.file("old.bin"), Noise(250000, 3));
    ASSERT_EQ(runPeer({"mcopy", "-i", image, dir.file("old.bin"), "::DATA.BIN"}).exitCode, 0);
    fs::remove(dir.file("old.bin"));

    // Room for both: written beside the old file, then put in its place.
    OpenOnDisk({Stored("data.bin", fresh)});
    zip.OverwriteMode = 2;  // ask: the question names the file on the diskette
    user.ExpectBox("", IDYES);
    EXPECT_TRUE(ExtractTo("a:"));
    ASSERT_FALSE(user.Boxes().empty());
    EXPECT_NE(user.Boxes().back().text.find("A:\\DATA.BIN"), std::string::npos) << user.Boxes().back().text;
    EXPECT_EQ(OnDiskette("DATA.BIN"), fresh);
    ExpectSound();

    // No room for the new file beside the old one: the diskette is full, the old file stays.
    OpenOnDisk({Stored("data.bin", big)});
    zip.OverwriteMode = 0;
    user.ExpectBox("Error writing : \r\nA:\\DATA.BIN\r\n\r\nThe target disk is full !");
    EXPECT_FALSE(ExtractTo("a:"));
    EXPECT_EQ(OnDiskette("DATA.BIN"), fresh);
    ExpectSound();

    // A new file that does not fit is not left in part.
    OpenOnDisk({Stored("more.bin", big), Stored("after.txt", "never reached\n")});
    user.ExpectBox("Error writing : \r\nA:\\MORE.BIN\r\n\r\nThe target disk is full !");
    EXPECT_FALSE(ExtractTo("a:"));
    EXPECT_EQ(OnDiskette("MORE.BIN"), std::nullopt);
    EXPECT_EQ(OnDiskette("AFTER.TXT"), std::nullopt);  // a full target ends the extraction
    EXPECT_EQ(OnDiskette("DATA.BIN"), fresh);
    ExpectSound();
}

// What a killed run left beside its files goes once an extraction enters the
// folder; a running program's stays.
TEST_F(DisketteTarget, AKilledRunsFileGoesWithTheNextExtractionIntoItsFolder) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string dead(5, '0');
    for (long p = child, i = 4; i >= 0; --i, p /= 36) dead[static_cast<std::size_t>(i)] = digits[p % 36];
    dead += "001.$TV";
    const std::string live = platform::NewDiskettePartName(7);
    ASSERT_EQ(runPeer({"mmd", "-i", image, "::DOCS"}).exitCode, 0);
    WriteFile(dir.file("part"), "left behind");
    for (const std::string& name : {dead, live})
        ASSERT_EQ(runPeer({"mcopy", "-i", image, dir.file("part"), "::DOCS/" + name}).exitCode, 0);
    fs::remove(dir.file("part"));

    OpenOnDisk({Stored("docs/a.txt", "a\n")});
    EXPECT_TRUE(ExtractTo("a:"));
    EXPECT_EQ(OnDiskette("DOCS/A.TXT"), "a\n");
    EXPECT_EQ(OnDiskette("DOCS/" + dead), std::nullopt);
    EXPECT_EQ(OnDiskette("DOCS/" + live), "left behind");
}

TEST_F(DisketteTarget, ALetterNoDriveStandsBehindIsAHostFolder) {
    OpenOnDisk({Stored("bash/readme.txt", "read me\n"), Stored("copyright", "c\n")});
    EXPECT_TRUE(ExtractTo("b:"));
    EXPECT_EQ(ReadFile(dir.file("b:/bash/readme.txt")), "read me\n");
    EXPECT_EQ(ReadFile(dir.file("b:/copyright")), "c\n");
    EXPECT_FALSE(fs::exists(dir.file("b:\\bash")));
}

}  // namespace
