// tarvo-cli span, format, list, test and extract on a drive of the [Drives]
// mapping, in a temporary settings file; the images checked with fsck.fat and
// mtools, the set joined by Info-ZIP as a second reader.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "span_fixture.h"

namespace span_testing {
namespace {

class SpanCommandLine : public SpanFixture {
protected:
    void SetUp() override {
        SpanFixture::SetUp();
        ini = useSettings("[Drives]\nA=" + scratch.file("disk%03d.img") + "\n");
    }
    std::string peer(const std::vector<std::string>& argv) { return testing_support::runPeer(argv).output; }

    std::string ini;
};

TEST_F(SpanCommandLine, ASetOverThreeDiskettesPassesThePeersAndReadsBackExactly) {
    const std::string a = sourceFile("alpha.bin", 1700000, 11);
    const std::string b = sourceFile("beta.bin", 1600000, 12);
    auto made = cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_NE(made.output.find("Please insert disk #3"), std::string::npos);
    EXPECT_EQ(made.output.find("Please insert disk #4"), std::string::npos);

    for (unsigned n = 1; n <= 3; ++n) {
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image(n), &report)) << report;
        EXPECT_NE(peer({"mlabel", "-i", image(n), "-s", "::"}).find("PKBACK# 00" + std::to_string(n)),
                  std::string::npos);
        EXPECT_NE(peer({"mdir", "-i", image(n), "::"}).find("SET      ZIP"), std::string::npos);
    }
    const auto last = archiveOn(3);
    ASSERT_GE(last.size(), 22u);
    EXPECT_EQ(last[last.size() - 22 + 4], 2);  // the end record: number of this disk

    auto tested = cli({"test", "a:SET.ZIP", "--yes"});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Zip file verified !"), std::string::npos);
    // Without a terminal the prompt for the first diskette is cancelled: that
    // is said, and no verdict is given on entries never read.
    const std::vector<std::vector<std::string>> unattendedCommands{
        {"test", "a:SET.ZIP"}, {"extract", "a:SET.ZIP", "--to", scratch.file("unattended")}};
    for (const auto& command : unattendedCommands) {
        auto unattended = cli(command);
        EXPECT_EQ(unattended.exitCode, 1) << unattended.output;
        EXPECT_NE(unattended.output.find("Disk #1 was not given : the archive was not read to its end !"),
                  std::string::npos)
            << unattended.output;
        EXPECT_EQ(unattended.output.find("Zip file"), std::string::npos) << unattended.output;
    }

    auto listed = cli({"list", "a:SET.ZIP"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("alpha.bin\t1700000"), std::string::npos) << listed.output;

    const std::string out = scratch.file("out");
    auto extracted = cli({"extract", "a:SET.ZIP", "--to", out, "--yes"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(testing_support::readHostFile(out + a), testing_support::readHostFile(a));
    EXPECT_EQ(testing_support::readHostFile(out + b), testing_support::readHostFile(b));

    // Named as split parts, Info-ZIP joins the pieces into one archive.
    const std::string parts = scratch.file("parts");
    ASSERT_EQ(::mkdir(parts.c_str(), 0700), 0);
    const std::vector<std::string> names{"SET.z01", "SET.z02", "SET.zip"};
    for (unsigned n = 1; n <= 3; ++n) testing_support::writeHostFile(parts + "/" + names[n - 1], archiveOn(n));
    auto joined = testing_support::runPeer({"zip", "-q", "-s", "0", parts + "/SET.zip", "--out", parts + "/one.zip"});
    ASSERT_EQ(joined.exitCode, 0) << joined.output;
    auto checked = testing_support::runPeer({"unzip", "-t", parts + "/one.zip"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_NE(checked.output.find("No errors detected"), std::string::npos) << checked.output;
}

TEST_F(SpanCommandLine, AnEncryptedSetOverThreeDiskettesIsVerifiedHereAndByInfoZip) {
    const std::string a = sourceFile("alpha.bin", 1700000, 21);
    const std::string b = sourceFile("beta.bin", 1600000, 22);
    auto made = cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes", "--password", "s3cret pass"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_NE(made.output.find("Please insert disk #3"), std::string::npos);
    EXPECT_EQ(made.output.find("Disk error or Disk full !"), std::string::npos);
    for (unsigned n = 1; n <= 3; ++n) {
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image(n), &report)) << report;
    }

    auto tested = cli({"test", "a:SET.ZIP", "--yes", "--password", "s3cret pass"});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Zip file verified !"), std::string::npos) << tested.output;
    // Differs from the right password only in the case of its last letter. The status must be 1, a
    // command that ran and failed, and not the 2 that RefusesBadUsage expects for bad arguments.
    auto wrong = cli({"test", "a:SET.ZIP", "--yes", "--password", "s3cret pasS"});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
    EXPECT_NE(wrong.output.find("Zip file has errors !"), std::string::npos) << wrong.output;

    const std::string parts = scratch.file("parts");
    ASSERT_EQ(::mkdir(parts.c_str(), 0700), 0);
    const std::vector<std::string> names{"SET.z01", "SET.z02", "SET.zip"};
    for (unsigned n = 1; n <= 3; ++n) testing_support::writeHostFile(parts + "/" + names[n - 1], archiveOn(n));
    auto joined = testing_support::runPeer({"zip", "-q", "-s", "0", parts + "/SET.zip", "--out", parts + "/one.zip"});
    ASSERT_EQ(joined.exitCode, 0) << joined.output;
    const std::string out = scratch.file("unzipped");
    auto unzipped = testing_support::runPeer({"unzip", "-q", "-P", "s3cret pass", parts + "/one.zip", "-d", out});
    ASSERT_EQ(unzipped.exitCode, 0) << unzipped.output;
    EXPECT_EQ(testing_support::readHostFile(out + a), testing_support::readHostFile(a));
    EXPECT_EQ(testing_support::readHostFile(out + b), testing_support::readHostFile(b));
}

TEST_F(SpanCommandLine, AnUnattendedPromptThatNeverMatchesEndsTheCommand) {
    // 1,500,000 bytes of noise exceed one diskette of 1,474,560, so the set takes two and its last
    // image is number 2.
    sourceFile("big.bin", 1500000, 5);
    ASSERT_EQ(cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"}).exitCode, 0);
    // Only the last diskette is left: the first can never be found.
    std::ofstream(ini) << "[Drives]\nA=" << image(2) << "\n";
    // The mapping now names a single image without a number pattern, so each answered prompt finds
    // the label of diskette 2 again. The command has to give up by itself, or --yes would keep it
    // asking forever.
    auto tested = cli({"test", "a:SET.ZIP", "--yes"});
    EXPECT_EQ(tested.exitCode, 1) << tested.output;
    EXPECT_NE(tested.output.find("diskette #1 is not in drive A: (cancelled)"), std::string::npos) << tested.output;
}

TEST_F(SpanCommandLine, FormatsADisketteWithALabel) {
    auto r = cli({"format", "a:", "--size", "720", "--label", "BACKUP"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The image did not exist: it is made of the format's size, not the drive's 1.44 MB.
    EXPECT_EQ(testing_support::readHostFile(image(1)).size(), 737280u);
    std::string report;
    EXPECT_TRUE(testing_support::fsckClean(image(1), &report)) << report;
    EXPECT_NE(peer({"mlabel", "-i", image(1), "-s", "::"}).find("BACKUP"), std::string::npos);
    // Nine sectors on each of 80 tracks and 2 sides, at 512 bytes, make the 737,280 bytes checked
    // above; a 1.44 MB diskette has 18 per track.
    EXPECT_NE(peer({"minfo", "-i", image(1), "::"}).find("sectors per track: 9"), std::string::npos);

    // Relies on the full format above, which left a 720 KB layout for the quick one to keep. The
    // next command asks for 1.44 MB on that same diskette and must be refused.
    auto quick = cli({"format", "A:", "--size", "720", "--quick"});
    EXPECT_EQ(quick.exitCode, 0) << quick.output;
    auto wrongSize = cli({"format", "a", "--size", "144", "--quick"});
    EXPECT_EQ(wrongSize.exitCode, 1);
    EXPECT_NE(wrongSize.output.find("Unable quick format, different sizes !"), std::string::npos);
    EXPECT_NE(wrongSize.output.find("Could not format Drive !"), std::string::npos);
}

// A short set written over the diskettes of a longer one: the old set's last
// images stay as they were, the writer names them, and the new set is the one
// that is read.
TEST_F(SpanCommandLine, AShortSetWrittenOverALongerOneIsTheSetThatIsRead) {
    sourceFile("alpha.bin", 1700000, 41);
    sourceFile("beta.bin", 1600000, 42);
    ASSERT_EQ(cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"}).exitCode, 0);
    const auto third = testing_support::readHostFile(image(3));
    const std::string small = scratch.file("small");
    ASSERT_EQ(::mkdir(small.c_str(), 0700), 0);
    testing_support::writeHostFile(small + "/gamma.bin", testing_support::noiseBytes(1500000, 43));
    auto made = cli({"span", "a:SET.ZIP", small, "--yes"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_NE(made.output.find("files on 2 diskettes"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("The set ends on disk #2; these images of an earlier set were left as they were :\n" +
                               image(3)),
              std::string::npos)
        << made.output;
    EXPECT_EQ(testing_support::readHostFile(image(3)), third);

    auto listed = cli({"list", "a:SET.ZIP"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    // The folder walked, then its file.
    EXPECT_EQ(listed.output.rfind("0\t" + small.substr(1) + "/\t0\t", 0), 0u) << listed.output;
    EXPECT_NE(listed.output.find("\n1\t" + small.substr(1) + "/gamma.bin\t1500000\t"), std::string::npos)
        << listed.output;
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 2) << listed.output;
    auto tested = cli({"test", "a:SET.ZIP", "--yes"});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Zip file verified !"), std::string::npos) << tested.output;
}

// Every command that would rewrite the archive refuses a set with the same
// message, and leaves its diskettes as they were.
TEST_F(SpanCommandLine, EveryRewriteRefusesASetAlike) {
    sourceFile("alpha.bin", 1700000, 51);
    ASSERT_EQ(cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"}).exitCode, 0);
    const std::string late = scratch.file("late.txt");
    testing_support::writeHostFile(late, {'l', 'a', 't', 'e'});
    std::vector<std::vector<std::uint8_t>> before;
    for (unsigned n = 1; n <= 2; ++n) before.push_back(testing_support::readHostFile(image(n)));
    const std::vector<std::vector<std::string>> commands{
        {"add", "a:SET.ZIP", late},
        {"delete", "a:SET.ZIP", "*"},
        {"sort", "a:SET.ZIP"},
        {"recompress", "a:SET.ZIP", "--level", "1"},
        {"rebuild", "a:SET.ZIP"},
    };
    for (auto args : commands) {
        SCOPED_TRACE(args[0]);
        args.push_back("--yes");
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("Cannot update Spanned file !"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Error packing files !"), std::string::npos) << r.output;
        for (unsigned n = 1; n <= 2; ++n) EXPECT_EQ(testing_support::readHostFile(image(n)), before[n - 1]) << n;
    }
}

// --yes never says Yes to formatting away files: a set written with --format
// over the diskettes of an earlier one stops at the first, which keeps them.
TEST_F(SpanCommandLine, AnUnattendedSpanNeverFormatsADisketteThatHoldsFiles) {
    sourceFile("big.bin", 500000, 7);
    ASSERT_EQ(cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"}).exitCode, 0);
    const auto before = testing_support::readHostFile(image(1));
    auto again = cli({"span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"});
    EXPECT_EQ(again.exitCode, 1) << again.output;
    EXPECT_NE(again.output.find("The diskette in drive A: labelled \"PKBACK# 001\" holds files : SET.ZIP"),
              std::string::npos)
        << again.output;
    EXPECT_NE(again.output.find("--yes does not answer this question: No"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("diskette #1 is not in drive A: (cancelled)"), std::string::npos) << again.output;
    EXPECT_EQ(testing_support::readHostFile(image(1)), before);
}

// The format command asks too; without a terminal its answer is No, and the
// drive named with --yes on the command line is formatted.
TEST_F(SpanCommandLine, FormattingADisketteThatHoldsFilesTakesTheUsersWord) {
    ASSERT_EQ(cli({"format", "a:", "--size", "720", "--label", "OLD"}).exitCode, 0);
    const std::string note = scratch.file("note.txt");
    testing_support::writeHostFile(note, {'n', 'o', 't', 'e'});
    ASSERT_EQ(testing_support::runPeer({"mcopy", "-i", image(1), note, "::NOTE.TXT"}).exitCode, 0);
    for (const bool quick : {true, false}) {
        std::vector<std::string> args{"format", "a:", "--size", "720"};
        if (quick) args.push_back("--quick");
        auto refused = cli(args);
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("The diskette in drive A: labelled \"OLD\" holds files : NOTE.TXT"),
                  std::string::npos)
            << refused.output;
        EXPECT_EQ(peer({"mtype", "-i", image(1), "::NOTE.TXT"}), "note");
    }
    auto formatted = cli({"format", "a:", "--size", "720", "--quick", "--yes"});
    EXPECT_EQ(formatted.exitCode, 0) << formatted.output;
    EXPECT_EQ(peer({"mdir", "-i", image(1), "-b", "::"}), "");
}

// Every label the user gives leaves a diskette that fsck.fat passes: it is
// written as DOS keeps labels, or refused with the character named.
TEST_F(SpanCommandLine, LabelsAreWrittenAsDosKeepsThemOrRefused) {
    struct Case {
        const char* given;
        const char* written;  // the 11 bytes in the boot sector and the root; null when refused
        const char* refused;
    };
    const std::vector<Case> cases{
        {"lower case", "LOWER CASE ", nullptr},
        {"   lead", "LEAD       ", nullptr},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJK", nullptr},
        {"d\u00e9j\u00e0", nullptr, "A volume label cannot hold \"\u00e9\" !"},
        {"A.B", nullptr, "A volume label cannot hold \".\" !"},
        {"Back*up", nullptr, "A volume label cannot hold \"*\" !"},
        {"\u65e5\u672c", nullptr, "A volume label cannot hold \"\u65e5\" !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ::unlink(image(1).c_str());
        auto r = cli({"format", "a:", "--size", "720", "--label", c.given});
        if (!c.written) {
            EXPECT_EQ(r.exitCode, 2) << r.output;
            EXPECT_NE(r.output.find(c.refused), std::string::npos) << r.output;
            EXPECT_FALSE(std::ifstream(image(1)).good());
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto bytes = testing_support::readHostFile(image(1));
        const std::size_t root = (1 + 2 * 3) * 512;
        EXPECT_EQ(std::string(bytes.begin() + 43, bytes.begin() + 54), c.written);
        EXPECT_EQ(std::string(bytes.begin() + root, bytes.begin() + root + 11), c.written);
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image(1), &report)) << report;
    }
}

// An image takes the size of the format written into it, also a larger one
// that held a bigger format, or a file system smaller than the image.
TEST_F(SpanCommandLine, AnImageTakesTheSizeOfTheFormatWritten) {
    struct Case {
        std::size_t imageBytes;  // a larger, fully formatted image, or one of a smaller file system
        const char* was;         // its format's size
        const char* size;
        bool quick;
        std::size_t bytes;
    };
    const std::vector<Case> cases{
        {1474560, "144", "720", false, 737280},
        {1228800, "122", "360", false, 368640},
        {1474560, "720", "720", true, 737280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + (c.quick ? " quick" : ""));
        ::unlink(image(1).c_str());
        ASSERT_EQ(cli({"format", "a:", "--size", c.was}).exitCode, 0);
        // A file system smaller than its image, as an earlier format left it.
        if (testing_support::readHostFile(image(1)).size() < c.imageBytes) {
            ASSERT_EQ(::truncate(image(1).c_str(), static_cast<off_t>(c.imageBytes)), 0);
        }
        std::vector<std::string> args{"format", "a:", "--size", c.size, "--label", "SMALLER"};
        if (c.quick) args.push_back("--quick");
        auto r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(testing_support::readHostFile(image(1)).size(), c.bytes);
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image(1), &report)) << report;
    }
}

// A format that cannot be done says why, and an image it would have made for
// itself is not left behind.
TEST_F(SpanCommandLine, AFormatThatCannotBeDoneSaysWhyAndLeavesNoImage) {
    struct Case {
        const char* what;
        bool blankImage;  // an unformatted image is in the drive, else none
        std::vector<std::string> args;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"quick, no image", false, {"--size", "144", "--quick"}, "No media in the drive !"},
        {"quick, unformatted", true, {"--size", "144", "--quick"}, "Unable quick format, the diskette is not formatted !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(image(1).c_str());
        if (c.blankImage) testing_support::writeHostFile(image(1), std::vector<std::uint8_t>(1474560, 0));
        std::vector<std::string> args{"format", "a:"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Could not format Drive !"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("different sizes"), std::string::npos) << r.output;
        EXPECT_EQ(std::ifstream(image(1)).good(), c.blankImage);
    }
}

TEST_F(SpanCommandLine, RefusesBadUsage) {
    // Also creates the src folder, so the span cases fail for their arguments and not for a
    // missing source.
    sourceFile("small.txt", 100, 5);
    const std::vector<std::vector<std::string>> cases{
        {"format", "a:"},                                   // no size
        {"format", "a:", "--size", "100"},                  // no such size
        {"format", "b:", "--size", "144"},                  // drive not mapped
        {"format", "a:/x", "--size", "144"},                // not a drive
        {"span", "a:SET.ZIP"},                              // nothing to add
        {"span", scratch.file("host.zip"), scratch.file("src")},  // not on a diskette
        {"span", "a:SET.ZIP", scratch.file("src"), "--level", "4"},
    };
    // The failure message reads args[1], so a case added to the table needs at least two words.
    for (const auto& args : cases) {
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1] << ": " << r.output;
    }
    // The refusal must come before the target on the host is created.
    EXPECT_FALSE(std::ifstream(scratch.file("host.zip")).good());
}

// A diskette folder is a target like a host folder: the files in their 8.3
// names, as fsck.fat and mtools see them.
TEST_F(SpanCommandLine, ExtractWritesOntoTheDiskette) {
    ASSERT_EQ(testing_support::runPeer({"mkfs.fat", "-C", image(1), "1440"}).exitCode, 0);
    const std::string copyright = sourceFile("copyright", 3000, 21);
    const std::string readme = sourceFile("readme.txt", 500, 22);
    const std::string archive = scratch.file("arc.zip");
    ASSERT_EQ(testing_support::runPeer({"zip", "-q", "-j", archive, copyright, readme}).exitCode, 0);
    for (const char* target : {"a:", "A:\\"}) {
        SCOPED_TRACE(target);
        auto extracted = cli({"extract", archive, "copyright", "--to", target, "--overwrite", "always"});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
        const std::string out = scratch.file("copied");
        ASSERT_EQ(testing_support::runPeer({"mcopy", "-n", "-o", "-i", image(1), "::COPYRIGH", out}).exitCode, 0);
        EXPECT_EQ(testing_support::readHostFile(out), testing_support::readHostFile(copyright));
    }
    auto all = cli({"extract", archive, "--to", "a:", "-v", "--overwrite", "always"});
    EXPECT_EQ(all.exitCode, 0) << all.output;
    EXPECT_NE(all.output.find("A:\\README.TXT"), std::string::npos) << all.output;
    std::string report;
    EXPECT_TRUE(testing_support::fsckClean(image(1), &report)) << report;
}

}  // namespace
}  // namespace span_testing
