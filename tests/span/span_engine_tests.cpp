// The engine over an image-set drive of 360 KB diskettes: writing a set,
// reading it back, the prompts between diskettes, cancelling and refusals.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/zip_file.h"
#include "platform/fat12/volume.h"
#include "span_fixture.h"

namespace span_testing {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class SpannedSet : public SpanFixture {
protected:
    void SetUp() override {
        SpanFixture::SetUp();
        mapDrive(360);
        // About 2.3 diskettes of 360 KB: the first file fills diskette 1 and
        // runs on into diskette 2.
        files = {{sourceFile("first.bin", 420000, 1), 0},
                 {sourceFile("note.txt", 3000, 2), 0},
                 {sourceFile("second.bin", 380000, 3), 0}};
    }

    // Writes the set as `span` would, with prompts answered OK.
    void writeSet() {
        engine::TZipFile zip;
        zip.ArchiveName = "a:SET.ZIP";
        ASSERT_TRUE(zip.AddFilesSpanned(files, true, true, false, ""));
        ASSERT_EQ(zip.Count(), 3u);
        prompts.clear();
    }

    std::vector<std::uint8_t> source(std::size_t i) const { return testing_support::readHostFile(files[i].Path); }

    // Opens the set from the drive as a new start would and tests every entry.
    bool setTestsClean() {
        restartDrive();
        engine::TZipFile zip;
        if (!zip.Open("a:SET.ZIP") || !zip.IsOpen || zip.Count() != files.size()) return false;
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({"", i, ""});
        std::string password;
        return zip.ExtractList(nullptr, list, password, 80, true) && !zip.Cancel;
    }

    engine::FileList files;
};

TEST_F(SpannedSet, WritesLabelledDiskettesWithTheDirectoryAndEndRecordOnTheLast) {
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    ASSERT_TRUE(zip.AddFilesSpanned(files, true, true, false, ""));

    ASSERT_EQ(prompts.size(), 3u);
    for (unsigned d = 0; d < 3; ++d) {
        EXPECT_EQ(prompts[d].disk, d);
        EXPECT_FALSE(prompts[d].readMode);
        EXPECT_EQ(labelOf(d + 1), "PKBACK# 00" + std::to_string(d + 1));
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image(d + 1), &report)) << report;
    }
    EXPECT_FALSE(Exists(image(4)));
    EXPECT_TRUE(zip.Spanned);
    EXPECT_EQ(zip.CurrentDisk, 2);
    EXPECT_EQ(zip.EndRecord.numberOfThisDisk, 2);
    EXPECT_EQ(zip.EndRecord.centralDirectoryDisk, 2);

    // The first entry starts at the head of diskette 1; its data runs over
    // into diskette 2, where the next entry's local header follows it.
    EXPECT_EQ(zip.Catalogue[0].Central.diskNumberStart, 0);
    EXPECT_EQ(zip.Catalogue[0].Central.localHeaderOffset, 0u);
    EXPECT_EQ(zip.Catalogue[1].Central.diskNumberStart, 1);
    const auto piece1 = archiveOn(1);
    const auto piece2 = archiveOn(2);
    const std::uint64_t firstRecord = 30 + zip.Catalogue[0].Central.nameLength + zip.Catalogue[0].Central.extraLength +
                                      zip.Catalogue[0].Central.compressedSize;
    EXPECT_EQ(piece1.size() + zip.Catalogue[1].Central.localHeaderOffset, firstRecord);
    ASSERT_GE(piece2.size(), 4u);
    EXPECT_NE(std::vector<std::uint8_t>(piece2.begin(), piece2.begin() + 4),
              (std::vector<std::uint8_t>{'P', 'K', 3, 4}));  // diskette 2 opens with data, no header

    // The end record is the last thing on the last diskette.
    const auto piece3 = archiveOn(3);
    ASSERT_GE(piece3.size(), 22u);
    const std::uint8_t* end = piece3.data() + piece3.size() - 22;
    EXPECT_EQ(std::vector<std::uint8_t>(end, end + 4), (std::vector<std::uint8_t>{'P', 'K', 5, 6}));
    EXPECT_EQ(end[4] | end[5] << 8, 2);  // number of this disk
}

TEST_F(SpannedSet, WorkersWriteTheSameSetWithTheSamePrompts) {
    struct Written {
        std::vector<std::vector<std::uint8_t>> disks;
        std::vector<std::string> shown;  // prompts and boxes, in order
    };
    auto write = [&](unsigned threads) {
        // Blank diskettes each time.
        for (unsigned d = 1; d <= 4; ++d) std::remove(image(d).c_str());
        mapDrive(360);
        engine::TZipFile zip;
        zip.Threads = threads;
        zip.ArchiveName = "a:SET.ZIP";
        EXPECT_TRUE(zip.AddFilesSpanned(files, true, true, false, ""));
        Written written;
        for (unsigned d = 1; d <= 3; ++d) written.disks.push_back(archiveOn(d));
        for (const Prompt& p : prompts) written.shown.push_back(std::to_string(p.disk) + " " + p.text);
        written.shown.insert(written.shown.end(), boxes.begin(), boxes.end());
        prompts.clear();
        boxes.clear();
        return written;
    };
    const Written one = write(1);
    ASSERT_EQ(one.shown.size(), 3u);
    for (unsigned threads : {2u, 4u}) {
        const Written many = write(threads);
        EXPECT_EQ(many.shown, one.shown) << threads << " threads";
        for (std::size_t d = 0; d < one.disks.size(); ++d)
            EXPECT_TRUE(many.disks[d] == one.disks[d]) << "diskette " << d + 1 << ", " << threads << " threads";
    }
}

TEST_F(SpannedSet, OpensOnTheLastDisketteAndExtractsAskingForEachDiskette) {
    writeSet();
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    ASSERT_TRUE(zip.IsOpen && zip.CatalogueValid);
    EXPECT_TRUE(zip.Spanned);
    EXPECT_EQ(zip.CurrentDisk, 2);
    EXPECT_TRUE(prompts.empty());  // the drive holds the last image of the set

    const std::string out = scratch.file("out");
    ::mkdir(out.c_str(), 0700);
    engine::ExtractWorkList list;
    for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({out, i, ""});
    std::string password;
    ASSERT_TRUE(zip.ExtractList(nullptr, list, password, 80, false)) << (boxes.empty() ? "" : boxes.back());

    // Diskette 1 for the first entry, 2 when its data runs on; the second
    // entry starts on 2 and the third on 3, which the reads reach themselves.
    std::vector<unsigned> asked;
    for (const auto& p : prompts) {
        EXPECT_TRUE(p.readMode);
        asked.push_back(p.disk);
    }
    EXPECT_EQ(asked, (std::vector<unsigned>{0, 1, 2}));
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(testing_support::readHostFile(out + "/" + engine::TitleOf(zip.EntryName(i))), source(i))
            << zip.EntryName(i);
}

// With either cipher: the AES salt, data and code run on like the traditional header and data.
TEST_F(SpannedSet, EncryptedEntriesRunOnAcrossDisketteBoundariesAndExtractWithThePassword) {
    for (auto kind : {engine::EncryptionKind::Traditional, engine::EncryptionKind::Aes256}) {
        SCOPED_TRACE(kind == engine::EncryptionKind::Aes256 ? "AES" : "traditional");
        prompts.clear();
        // Each cipher on new diskettes: the last set's would need the user's
        // word before they are formatted again.
        for (unsigned n = 1; n <= 3; ++n) ::unlink(image(n).c_str());
        engine::TZipFile zip;
        zip.ArchiveName = "a:SET.ZIP";
        zip.Encryption = kind;
        ASSERT_TRUE(zip.AddFilesSpanned(files, true, true, false, "Quitte 7")) << (boxes.empty() ? "" : boxes.back());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(zip.CurrentDisk, 2);
        // The first entry's encrypted data fills diskette 1 and goes on on 2.
        EXPECT_EQ(zip.Catalogue[0].Central.diskNumberStart, 0);
        EXPECT_EQ(zip.Catalogue[1].Central.diskNumberStart, 1);
        const engine::CentralHeader& first = zip.Catalogue[0].Central;
        const std::uint64_t firstRecord = 30 + first.nameLength + first.extraLength + first.compressedSize;
        EXPECT_EQ(archiveOn(1).size() + zip.Catalogue[1].Central.localHeaderOffset, firstRecord);
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            EXPECT_TRUE(zip.Catalogue[i].Central.flags & 1) << i;
            EXPECT_EQ(zip.Catalogue[i].Central.method == engine::kMethodAes,
                      kind == engine::EncryptionKind::Aes256)
                << i;
        }
        zip.Close();
        prompts.clear();

        engine::TZipFile reader;
        ASSERT_TRUE(reader.Open("a:SET.ZIP"));
        const std::string out = scratch.file("out");
        ::mkdir(out.c_str(), 0700);
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < reader.Count(); ++i) list.push_back({out, i, ""});
        std::string password = "Quitte 7";
        reader.OverwriteMode = 0;
        ASSERT_TRUE(reader.ExtractList(nullptr, list, password, 80, false)) << (boxes.empty() ? "" : boxes.back());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(testing_support::readHostFile(out + "/" + engine::TitleOf(reader.EntryName(i))), source(i))
                << reader.EntryName(i);
    }
}

// Empty files and directories go onto the set as entries without data (an
// empty file's encryption header alone with a password), with the modes of a
// set made on Unix; the one diskette of a small set is a whole archive for unzip.
TEST_F(SpannedSet, EmptyFilesAndDirectoriesGoOnTheSetWithTheirModes) {
    const std::string empty = sourceFile("empty.txt", 0, 4);
    const std::string folder = scratch.file("src/leer");
    ::mkdir(folder.c_str(), 0750);
    ::chmod(folder.c_str(), 0750);
    ::chmod(empty.c_str(), 0600);
    engine::FileList small = {{empty, 0}, {folder, 0}, {sourceFile("note.txt", 3000, 2), 0}};
    engine::TZipFile zip;
    zip.ArchiveName = "a:SMALL.ZIP";
    zip.SetOsType(3);
    ASSERT_TRUE(zip.AddFilesSpanned(small, false, true, false, "pw")) << (boxes.empty() ? "" : boxes.back());
    ASSERT_EQ(zip.Count(), 3u);
    EXPECT_EQ(zip.EntryName(1), "leer\\");
    EXPECT_EQ(zip.Catalogue[0].Central.externalAttributes, 0100600u << 16 | 0x20);
    EXPECT_EQ(zip.Catalogue[1].Central.externalAttributes, 040750u << 16 | 0x10);
    EXPECT_EQ(zip.Catalogue[0].Central.compressedSize, 12u);
    EXPECT_EQ(zip.Catalogue[1].Central.compressedSize, 0u);
    EXPECT_EQ(zip.Catalogue[1].Central.flags & 1, 0) << "a directory is not encrypted";
    zip.Close();

    const std::string copy = scratch.file("small.zip");
    testing_support::writeHostFile(copy, archiveOn(1, "SMALL.ZIP"));
    auto tested = testing_support::runPeer({"unzip", "-t", "-P", "pw", copy});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    auto listed = testing_support::runPeer({"unzip", "-Z", copy});
    EXPECT_NE(listed.output.find("-rw-------"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("drwxr-x---"), std::string::npos) << listed.output;
}

// An archive on a diskette extracted into the diskette's root: the entry that
// bears the archive's own name is not written over it.
TEST_F(SpannedSet, ExtractingOntoTheDisketteNeverWritesOverTheArchive) {
    engine::FileList one = {{sourceFile("SET.ZIP", 3000, 5), 0}, {sourceFile("NOTE.TXT", 100, 6), 0}};
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    ASSERT_TRUE(zip.AddFilesSpanned(one, false, true, false, ""));
    zip.Close();
    const auto before = archiveOn(1);
    ASSERT_TRUE(zip.Open("A:\\SET.ZIP"));
    zip.OverwriteMode = 0;
    std::string password;
    EXPECT_FALSE(zip.ExtractMatching(nullptr, "a:\\", "", "*.*", 1, password, 80));
    ASSERT_EQ(boxes.size(), 1u);
    // The file named as the diskette names it.
    EXPECT_EQ(boxes[0], "Not extracted : \r\nA:\\SET.ZIP\r\n\r\nThis file is the archive being read !");
    zip.Close();
    EXPECT_EQ(archiveOn(1), before);
    EXPECT_EQ(archiveOn(1, "NOTE.TXT"), testing_support::readHostFile(one[1].Path));
}

// Folders of the archive, empty ones too, are made on a diskette target.
TEST_F(SpannedSet, ExtractingOntoADisketteMakesTheFolders) {
    const std::string tree = scratch.file("tree");
    ::mkdir(tree.c_str(), 0700);
    ::mkdir((tree + "/EMPTY").c_str(), 0700);
    ::mkdir((tree + "/SUB").c_str(), 0700);
    ::mkdir((tree + "/SUB/DEEP").c_str(), 0700);
    testing_support::writeHostFile(tree + "/SUB/DEEP/NOTE.TXT", {'n', 'o', 't', 'e'});
    const std::string archive = scratch.file("tree.zip");
    const char writer[] = "import os, sys, zipfile\n"
                          "os.chdir(sys.argv[1])\n"
                          "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                          "    for p in ('EMPTY', 'SUB', 'SUB/DEEP', 'SUB/DEEP/NOTE.TXT'): z.write(p)\n";
    ASSERT_EQ(testing_support::runPeer({"python3", "-c", writer, tree, archive}).exitCode, 0);
    // A blank formatted diskette in the drive.
    ASSERT_EQ(testing_support::runPeer({"mkfs.fat", "-C", image(1), "360"}).exitCode, 0);
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    std::string password;
    ASSERT_TRUE(zip.ExtractMatching(nullptr, "a:\\", "", "*.*", 1, password, 80))
        << (boxes.empty() ? "" : boxes.back());
    const auto folder = platform::DisketteEntryOf("A:\\EMPTY");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->attributes & 0x10);
    auto listed = testing_support::runPeer({"mtype", "-i", image(1), "::SUB/DEEP/NOTE.TXT"});
    EXPECT_EQ(listed.output, "note");
}

// A folder that merely starts like the chosen one ("OUTSIDE" beside "OUT") is
// not below it: nothing is written there, on a diskette as on the host.
TEST_F(SpannedSet, ExtractingOntoADisketteKeepsToTheChosenFolder) {
    const std::string archive = scratch.file("one.zip");
    const char writer[] = "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('NOTE.TXT', 'note')\n";
    ASSERT_EQ(testing_support::runPeer({"python3", "-c", writer, archive}).exitCode, 0);
    ASSERT_EQ(testing_support::runPeer({"mkfs.fat", "-C", image(1), "360"}).exitCode, 0);
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    std::string password;
    const engine::ExtractWorkList list{{"a:/OUTSIDE", 0, "a:/OUT/"}};
    EXPECT_FALSE(zip.ExtractList(nullptr, list, password, 80, false));
    EXPECT_EQ(boxes, std::vector<std::string>{"Error openening : \r\nA:\\OUTSIDE\\NOTE.TXT"});
    EXPECT_FALSE(platform::DisketteEntryOf("A:\\OUTSIDE"));
}

TEST_F(SpannedSet, AWrongLabelMakesTheReadingPromptComeAgain) {
    writeSet();
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    int shown = 0;
    answer = [&](const platform::DisketteRequest&) {
        // The first time the user puts diskette 2 in when 1 is asked for.
        if (shown++ == 0) drives->PlaceFile('A', image(2));
        return true;
    };
    engine::ExtractWorkList list{{"", 0, ""}};
    std::string password;
    EXPECT_TRUE(zip.ExtractList(nullptr, list, password, 80, true));
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].disk, 0u);
    EXPECT_EQ(prompts[1].disk, 0u);
    EXPECT_EQ(prompts[1].text, "Please insert disk #1\r\n\r\nDrive A: holds disk #2 of a set !");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A prompt that comes again says what the drive held instead of the diskette asked for.
TEST_F(SpannedSet, APromptThatComesAgainSaysWhatWasInTheDrive) {
    writeSet();
    auto fat = [&](const std::string& name, std::vector<std::string> label) {
        const std::string path = scratch.file(name);
        std::vector<std::string> argv{"mkfs.fat", "-C", path, "360"};
        argv.insert(argv.begin() + 1, label.begin(), label.end());
        EXPECT_EQ(testing_support::runPeer(argv).exitCode, 0);
        return path;
    };
    const std::string blank = scratch.file("blank.img");
    testing_support::writeHostFile(blank, std::vector<std::uint8_t>(368640, 0));
    struct Case {
        std::string medium;
        std::string found;
    };
    const std::vector<Case> cases{
        {image(3), "Drive A: holds disk #3 of a set !"},
        {scratch.file("none.img"), "Drive A: holds no diskette !"},
        {blank, "Drive A: holds a diskette that is not formatted !"},
        {fat("foreign.img", {"-n", "PKBACK# 001"}), "Drive A: holds disk #1 of a set, without SET.ZIP !"},
        {fat("holiday.img", {"-n", "HOLIDAY"}), "Drive A: holds a diskette labelled \"HOLIDAY\" !"},
        {fat("plain.img", {}), "Drive A: holds a diskette without label !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        prompts.clear();
        // The user puts the last diskette in again.
        drives->PlaceDiskette('A', 2, false);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open("a:SET.ZIP"));
        answer = [&](const platform::DisketteRequest&) {
            if (prompts.size() == 1) drives->PlaceFile('A', c.medium);
            return prompts.size() == 1;
        };
        engine::ExtractWorkList list{{"", 0, ""}};
        std::string password;
        zip.ExtractList(nullptr, list, password, 80, true);
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_EQ(prompts[1].text, "Please insert disk #1\r\n\r\n" + c.found);
    }
}

TEST_F(SpannedSet, CancellingAWritingPromptFailsAndTouchesNoFurtherDiskette) {
    answer = [](const platform::DisketteRequest& r) { return r.disk == 0; };
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    EXPECT_FALSE(zip.AddFilesSpanned(files, true, true, false, ""));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].disk, 1u);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Disk error or Disk full !");
    EXPECT_TRUE(Exists(image(1)));
    EXPECT_FALSE(Exists(image(2)));  // not even a blank image was made
    EXPECT_FALSE(Exists(image(3)));
    EXPECT_FALSE(zip.IsOpen);
}

TEST_F(SpannedSet, CancellingAReadingPromptStopsWithoutOutput) {
    writeSet();
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    answer = [](const platform::DisketteRequest&) { return false; };
    const std::string out = scratch.file("out");
    ::mkdir(out.c_str(), 0700);
    engine::ExtractWorkList list{{out, 0, ""}};
    std::string password;
    zip.ExtractList(nullptr, list, password, 80, false);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(zip.Cancel);  // what tells the caller that nothing was done
    EXPECT_FALSE(Exists(out + "/first.bin"));
}

TEST_F(SpannedSet, ADataReadAcrossTheEndOfADisketteGoesOnOnTheNext) {
    writeSet();
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    ASSERT_TRUE(zip.AskDisk(nullptr, 'A', 0, true, false));
    zip.CurrentDisk = 0;
    HFILE handle = _lopen(zip.ArchiveName, OF_READ);
    ASSERT_NE(handle, HFILE_ERROR);
    const long onFirst = platform::FileLength(handle);
    ASSERT_EQ(_llseek(handle, onFirst - 100, FILE_BEGIN), onFirst - 100);
    std::vector<std::uint8_t> got(300);
    const HFILE before = handle;
    EXPECT_EQ(zip.SpanRead(handle, got.data(), 300), 300);
    EXPECT_NE(handle, before);
    EXPECT_EQ(zip.CurrentDisk, 1);
    _lclose(handle);
    const auto piece1 = archiveOn(1), piece2 = archiveOn(2);
    std::vector<std::uint8_t> expected(piece1.end() - 100, piece1.end());
    expected.insert(expected.end(), piece2.begin(), piece2.begin() + 200);
    EXPECT_EQ(got, expected);
}

TEST_F(SpannedSet, ChangesAreRefusedOnASet) {
    writeSet();
    std::vector<std::vector<std::uint8_t>> before;
    for (unsigned n = 1; n <= 3; ++n) before.push_back(testing_support::readHostFile(image(n)));
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open("a:SET.ZIP"));
    engine::FileList more{{sourceFile("late.txt", 500, 9), 0}};
    EXPECT_FALSE(zip.AddFiles(more, false, false, true, true, false, false, ""));
    zip.DeleteEntry(0);
    EXPECT_FALSE(zip.RemoveEntry(0));
    EXPECT_FALSE(zip.Compact());
    zip.Close();
    EXPECT_EQ(zip.Count(), 0u);
    for (unsigned n = 1; n <= 3; ++n) EXPECT_EQ(testing_support::readHostFile(image(n)), before[n - 1]) << n;
}

// A set keeps to the classic records: what would need Zip64 is refused, saying so.
TEST_F(SpannedSet, WhatWouldNeedZip64IsRefused) {
    // 65,535 entries: refused before any diskette is asked for (the files need not exist).
    engine::FileList many;
    for (int i = 0; i < 65535; ++i) many.push_back({scratch.file("f" + std::to_string(i)), 0});
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    EXPECT_FALSE(zip.AddFilesSpanned(many, true, true, false, ""));
    EXPECT_TRUE(prompts.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Too many files for a spanned set (65,535 and more need Zip64) !");

    // A file of 4 GB (a sparse one) is left out; the others go on the set.
    boxes.clear();
    const std::string big = sourceFile("big.bin", 1, 4);
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(1ull << 32)), 0);
    engine::FileList list{{files[1].Path, 0}, {big, 0}};
    engine::TZipFile set;
    set.ArchiveName = "a:SET.ZIP";
    ASSERT_TRUE(set.AddFilesSpanned(list, true, true, false, ""));
    EXPECT_EQ(set.NotAdded,
              std::vector<std::string>{"File too large for a spanned set (4 GB and more need Zip64), not added : " + big});
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(SpannedSet, ADisketteWithAnotherLabelIsNotWrittenWithoutFormatting) {
    // Diskette 1 carries a label of its own and formatting is off.
    ASSERT_TRUE(drives->MakeBlankIfMissing('A'));
    ASSERT_TRUE(platform::RunFormatter('A', "HOLIDAY"));
    const auto before = testing_support::readHostFile(image(1));
    int round = 0;
    answer = [&](const platform::DisketteRequest&) { return round++ < 1; };
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    EXPECT_FALSE(zip.AddFilesSpanned(files, true, false, false, ""));
    EXPECT_EQ(prompts.size(), 2u);  // asked again, then cancelled
    EXPECT_EQ(labelOf(1), "HOLIDAY");
    EXPECT_EQ(testing_support::readHostFile(image(1)), before);
}

TEST_F(SpannedSet, ABlankDisketteNeedsTheFormatter) {
    formatOnRequest = false;
    int round = 0;
    answer = [&](const platform::DisketteRequest&) { return round++ < 2; };
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    EXPECT_FALSE(zip.AddFilesSpanned(files, true, true, false, ""));
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_EQ(labelOf(1), "");
}

// A diskette that already holds a piece of the set being written is never
// formatted or written again, whether the set formats its diskettes or not:
// the prompt says what it is and comes again.
TEST_F(SpannedSet, ADisketteOfTheSetBeingWrittenIsRefusedAtTheNextPrompt) {
    for (const bool format : {true, false}) {
        SCOPED_TRACE(format ? "formatting" : "not formatting");
        for (unsigned n = 1; n <= 3; ++n) ::unlink(image(n).c_str());
        if (!format) {
            // Diskettes that are formatted already, as a set that does not format needs them.
            formatOnRequest = true;
            for (unsigned n = 1; n <= 3; ++n) {
                ASSERT_TRUE(drives->PlaceDiskette('A', n - 1, false));
                ASSERT_TRUE(platform::RunFormatter('A', ""));
            }
        }
        prompts.clear();
        bool offered = false;
        answer = [&](const platform::DisketteRequest& r) {
            // At the prompt for diskette 2 the user puts diskette 1 back in.
            if (r.disk == 1 && !offered) {
                offered = true;
                drives->PlaceFile('A', image(1));
            }
            return true;
        };
        engine::TZipFile zip;
        zip.ArchiveName = "a:SET.ZIP";
        ASSERT_TRUE(zip.AddFilesSpanned(files, true, format, false, "")) << (boxes.empty() ? "" : boxes.back());
        ASSERT_EQ(prompts.size(), 4u);
        EXPECT_EQ(prompts[1].disk, 1u);
        EXPECT_EQ(prompts[2].disk, 1u);
        EXPECT_EQ(prompts[2].text, "Please insert disk #2\r\n\r\nDrive A: holds disk #1 of the set being written !");
        EXPECT_EQ(labelOf(1), "PKBACK# 001");
        zip.Close();
        answer = nullptr;
        EXPECT_TRUE(setTestsClean());
    }
}

// A diskette that holds files is formatted for a set only after a Yes to the
// question that names its label and its files; No keeps them and the prompt
// comes again, saying why.
TEST_F(SpannedSet, ADisketteThatHoldsFilesIsFormattedOnlyAfterTheUserSaidYes) {
    writeSet();
    const std::string question =
        "The diskette in drive A: labelled \"PKBACK# 001\" holds files : SET.ZIP\r\n\r\nFormat it and erase them ?";
    const auto before = testing_support::readHostFile(image(1));
    std::vector<platform::MessageBoxRequest> asked;
    boxAnswer = [&](const platform::MessageBoxRequest& r) {
        asked.push_back(r);
        return asked.size() == 1 ? IDNO : IDYES;
    };
    int round = 0;
    answer = [&](const platform::DisketteRequest&) { return round++ < 1; };
    engine::TZipFile zip;
    zip.ArchiveName = "a:SET.ZIP";
    EXPECT_FALSE(zip.AddFilesSpanned(files, true, true, false, ""));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, question);
    EXPECT_EQ(asked[0].caption, "QueltFormat Ver 1.0");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].text, "Please insert disk #1\r\n\r\nDrive A: holds disk #1 of a set !");
    EXPECT_EQ(testing_support::readHostFile(image(1)), before);

    // Yes: each diskette of the old set is formatted and the new set written.
    answer = nullptr;
    asked.clear();
    prompts.clear();
    boxAnswer = [&](const platform::MessageBoxRequest& r) {
        asked.push_back(r);
        return IDYES;
    };
    ASSERT_TRUE(zip.AddFilesSpanned(files, true, true, false, "")) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(prompts.size(), 3u);
    zip.Close();
    EXPECT_TRUE(setTestsClean());
}

// A change of the directory that no longer fits on the last diskette, when
// no further diskette can be had, leaves the set as it was: the blank image
// made for the next diskette goes again, and what the write changed on the
// last one is put back.
TEST_F(SpannedSet, AChangeThatNoLongerFitsOnTheLastDisketteLeavesTheSetAsItWas) {
    struct Change {
        const char* what;
        std::function<void(engine::TZipFile&)> make;
    };
    const std::string longText(6000, 'c');
    const std::vector<Change> changes{
        {"archive comment", [&](engine::TZipFile& zip) { zip.SetArchiveComment(longText); }},
        {"entry comment", [&](engine::TZipFile& zip) { zip.SetEntryComment(0, longText); }},
    };
    writeSet();
    // A file of the user's own fills the last diskette up to a few kilobytes.
    const auto room = platform::DiskFreeBytes("A:\\SET.ZIP");
    ASSERT_TRUE(room);
    const std::string filler = scratch.file("filler");
    testing_support::writeHostFile(filler, std::vector<std::uint8_t>(*room - 4096, 'f'));
    ASSERT_EQ(testing_support::runPeer({"mcopy", "-i", image(3), filler, "::FILLER"}).exitCode, 0);
    const auto last = archiveOn(3);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        prompts.clear();
        boxes.clear();
        // The blank image made for diskette 4 cannot take a label; then the user gives up.
        answer = [&](const platform::DisketteRequest& r) { return r.disk != 3 || prompts.size() < 2; };
        restartDrive();
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open("a:SET.ZIP"));
        change.make(zip);
        zip.Close();
        ASSERT_GE(prompts.size(), 2u);
        EXPECT_EQ(prompts[0].disk, 3u);
        EXPECT_FALSE(prompts[0].readMode);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], "Disk error or Disk full !");
        EXPECT_FALSE(Exists(image(4)));
        answer = nullptr;
        EXPECT_EQ(archiveOn(3), last);
        EXPECT_TRUE(setTestsClean());
    }
}

}  // namespace
}  // namespace span_testing
