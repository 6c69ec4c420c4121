// tarvo-cli test and extract on archives made by other tools, on the old sample
// archives, and on hostile ones; run as a separate process without a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>

#include "engine/zip_file.h"
#include "file_text.h"
#include "platform/crc32.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_builder.h"

using namespace extract_test;
using test_support::HaveProgram;
using test_support::RunProgram;
using test_support::ScratchDir;
namespace fs = std::filesystem;

namespace {

const std::string kCli = TARVO_CLI_PATH;
const std::string kSamples = EXTRACT_TEST_DATA;

// A small tree of text, binary, empty and nested files.
void MakeSourceTree(const std::string& root) {
    // The seed is fixed and mt19937 is defined by the standard, so every run builds the same tree.
    // The text is made of repeated words and compresses well, while the random bytes hardly
    // compress at all; together with the empty file they cover quite different deflate input. Both
    // draw on one generator, so changing the text loop also changes the binary file.
    fs::create_directories(root + "/sub/deeper");
    std::mt19937 random(1234);
    std::string text, binary(150000, '\0');
    const char* words[] = {"archive ", "entry ", "deflate ", "window ", "header ", "\n", "tarvo ", "crc "};
    while (text.size() < 300000) text += words[random() % 8];
    for (char& c : binary) c = static_cast<char>(random());
    WriteFile(root + "/text.txt", text);
    WriteFile(root + "/sub/random.bin", binary);
    WriteFile(root + "/sub/empty.dat", "");
    WriteFile(root + "/sub/deeper/small.txt", "small file\n");
}

// Must list exactly what MakeSourceTree writes, in the byte order FilesBelow sorts by, because the
// two vectors are compared directly.
const std::vector<std::string> kTreeFiles = {"sub/deeper/small.txt", "sub/empty.dat", "sub/random.bin", "text.txt"};

// A missing root gives an empty list, where the iterator would throw. Directory iteration has no
// fixed order, hence the sort. Folders are left out, so this cannot show whether an empty folder
// was restored.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (auto& f : fs::recursive_directory_iterator(root))
        if (f.is_regular_file()) files.push_back(fs::relative(f.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The ASSERT leaves only this helper, not the calling test. Contents are compared inside
// EXPECT_TRUE so that a mismatch prints the file name and not hundreds of kilobytes of data.
void ExpectSameTree(const std::string& source, const std::string& extracted) {
    ASSERT_EQ(FilesBelow(extracted), kTreeFiles);
    for (const auto& f : kTreeFiles) EXPECT_TRUE(ReadFile(source + "/" + f) == ReadFile(extracted + "/" + f)) << f;
}

// One archive to be made by another tool. The program is looked up before the command runs, and a
// null password means the archive is not encrypted, which also leaves out the wrong-password
// checks.
struct PeerArchive {
    const char* label;
    std::vector<std::string> argv;  // run in the source tree; "ARCHIVE" is replaced by the archive path
    const char* program;
    const char* password = nullptr;
};

// Run with the archive path and a mode as arguments. In stream mode the wrapper offers no seeking,
// so zipfile cannot go back to fill in a local header and writes CRC and sizes after the data
// instead. Sorting dirs in place fixes the order os.walk descends in, and [2:] cuts the leading
// "./" from each name.
const char kPythonWriter[] = R"(
import io, os, sys, zipfile
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
mode = sys.argv[2]
method = zipfile.ZIP_STORED if mode == 'stored' else zipfile.ZIP_DEFLATED
with open(sys.argv[1], 'wb') as raw:
    target = Unseekable(raw) if mode == 'stream' else raw
    with zipfile.ZipFile(target, 'w', compression=method) as z:
        for top, dirs, files in os.walk('.'):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(top, name)[2:]
                if not path.endswith('.zip') and not path.endswith('.exe'):
                    z.write(path)
)";

// The list is the same whether or not the tools are installed; a missing one shows up as a skipped
// test, not as a missing case.
std::vector<PeerArchive> AllPeerArchives() {
    std::vector<PeerArchive> all;
    // The level must stay the fourth argument, since PeerName reads it from argv[3] to tell these
    // ten cases apart.
    for (int level = 0; level <= 9; ++level)
        all.push_back({"", {"zip", "-q", "-r", "-" + std::to_string(level), "ARCHIVE", "text.txt", "sub"}, "zip"});
    // The space in the password checks that it travels as one argument, both to zip and to the
    // program under test.
    all.push_back({"zip -P", {"zip", "-q", "-r", "-P", "s3cret pw", "ARCHIVE", "text.txt", "sub"}, "zip", "s3cret pw"});
    all.push_back({"zip -P -0", {"zip", "-q", "-r", "-0", "-P", "x", "ARCHIVE", "text.txt", "sub"}, "zip", "x"});
    // The mode comes last because PeerName takes the last argument for the name, giving for
    // example python3_stream.
    for (const char* mode : {"stored", "deflated", "stream"})
        all.push_back({"", {"python3", "-c", kPythonWriter, "ARCHIVE", mode}, "python3"});
    all.push_back({"7zz", {"7zz", "a", "-tzip", "-bso0", "-bsp0", "ARCHIVE", "text.txt", "sub"}, "7zz"});
    all.push_back({"7zz -mx=9", {"7zz", "a", "-tzip", "-mx=9", "-bso0", "-bsp0", "ARCHIVE", "text.txt", "sub"}, "7zz"});
    // Without -mem, 7-Zip encrypts zip archives with the traditional ZipCrypto; the entries below
    // ask for AES explicitly.
    all.push_back({"7zz -p", {"7zz", "a", "-tzip", "-pzippy", "-bso0", "-bsp0", "ARCHIVE", "text.txt", "sub"}, "7zz",
                   "zippy"});
    // AES: strengths 256, 192 and 128, deflated and stored.
    all.push_back({"7zz AES256", {"7zz", "a", "-tzip", "-mem=AES256", "-pzippy", "-bso0", "-bsp0", "ARCHIVE",
                                  "text.txt", "sub"}, "7zz", "zippy"});
    all.push_back({"7zz AES192 -mx=9", {"7zz", "a", "-tzip", "-mem=AES192", "-mx=9", "-pzippy", "-bso0", "-bsp0",
                                        "ARCHIVE", "text.txt", "sub"}, "7zz", "zippy"});
    all.push_back({"7zz AES128 stored", {"7zz", "a", "-tzip", "-mem=AES128", "-mm=Copy", "-pzippy", "-bso0", "-bsp0",
                                         "ARCHIVE", "text.txt", "sub"}, "7zz", "zippy"});
    // AES over the methods beyond deflate: the field names the method the library is asked for.
    all.push_back({"7zz AES256 LZMA", {"7zz", "a", "-tzip", "-mem=AES256", "-mm=LZMA", "-pzippy", "-bso0", "-bsp0",
                                       "ARCHIVE", "text.txt", "sub"}, "7zz", "zippy"});
    all.push_back({"7zz AES256 BZip2", {"7zz", "a", "-tzip", "-mem=AES256", "-mm=BZip2", "-pzippy", "-bso0", "-bsp0",
                                        "ARCHIVE", "text.txt", "sub"}, "7zz", "zippy"});
    // With -a, bsdtar chooses the format from the archive's suffix, so this depends on the test
    // naming its archive peer.zip. The next entry names the format itself.
    all.push_back({"bsdtar", {"bsdtar", "-a", "-cf", "ARCHIVE", "text.txt", "sub"}, "bsdtar"});
    all.push_back({"bsdtar stored", {"bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf",
                                     "ARCHIVE", "text.txt", "sub"}, "bsdtar"});
    // PeerName tests for null, not for an empty label, so labels without characters are turned
    // into null before the list is handed out.
    for (auto& a : all)
        if (!*a.label) a.label = nullptr;
    return all;
}

// Test names carry the label already; the parameter prints as its program.
void PrintTo(const PeerArchive& peer, std::ostream* os) { *os << peer.program; }

class PeerArchives : public ::testing::TestWithParam<PeerArchive> {};

// Each peer packs the same source tree, then the program tests and extracts the archive in
// separate processes. The result is compared with the source on disk, so an error shared by
// testing and extracting would still be seen.
TEST_P(PeerArchives, TestAsVerifiedAndExtractByteForByte) {
    const PeerArchive& peer = GetParam();
    if (!HaveProgram(peer.program)) GTEST_SKIP() << peer.program << " is not installed";
    ScratchDir dir;
    const std::string source = dir.file("src");
    MakeSourceTree(source);
    const std::string archive = dir.file("peer.zip");
    std::vector<std::string> argv = peer.argv;
    // Only an argument that is exactly ARCHIVE is replaced. The command then runs inside the
    // source tree, so the stored names are relative and match kTreeFiles.
    for (auto& a : argv)
        if (a == "ARCHIVE") a = archive;
    auto made = RunProgram(argv, source);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    std::vector<std::string> pw;
    if (peer.password) pw = {"--password", peer.password};
    // Appends the password option, if there is one, so the same calls serve plain and encrypted
    // archives.
    auto args = [&](std::vector<std::string> a) {
        a.insert(a.end(), pw.begin(), pw.end());
        return a;
    };
    auto tested = RunProgram(args({kCli, "test", archive}));
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_EQ(tested.out, "Zip file verified !\n");
    auto extracted = RunProgram(args({kCli, "extract", archive, "--to", dir.file("out")}));
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    ExpectSameTree(source, dir.file("out"));

    // With a wrong password the archive still opens, so the result is 1, for errors in entries,
    // and not 2. The password given must not appear in the error output.
    if (peer.password) {
        auto wrong = RunProgram({kCli, "test", archive, "--password", "not it"});
        EXPECT_EQ(wrong.exitCode, 1);
        EXPECT_EQ(wrong.out, "Zip file has errors !\n");
        EXPECT_EQ(wrong.err.find("not it"), std::string::npos);
        // The environment serves as well as the option.
        auto fromEnv = RunProgram({kCli, "test", archive}, ".", {std::string("TARVO_PASSWORD=") + peer.password});
        EXPECT_EQ(fromEnv.out, "Zip file verified !\n");
    }
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique. The first case has no label, so "zip" and "-0" give "zip-0", then "zip_0", and with its
// index "zip_0_0". "7zz -mx=9" at index 16 becomes "7zz__mx_9_16". The index keeps names apart
// even when the replaced characters would make them equal.
std::string PeerName(const ::testing::TestParamInfo<PeerArchive>& info) {
    std::string name = info.param.label ? info.param.label : (info.param.argv[0] + "_" + info.param.argv.back());
    // The last argument is "sub" for every level, so the level is used in its place.
    if (!info.param.label && info.param.argv[0] == "zip") name = "zip" + info.param.argv[3];
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchives, ::testing::ValuesIn(AllPeerArchives()), PeerName);

TEST(SelfExtracting, StubInFrontTestsAndExtracts) {
    if (!HaveProgram("zip")) GTEST_SKIP();
    ScratchDir dir;
    const std::string source = dir.file("src");
    MakeSourceTree(source);
    ASSERT_EQ(RunProgram({"zip", "-q", "-r", dir.file("plain.zip"), "text.txt", "sub"}, source).exitCode, 0);
    // The stub is 7000 bytes of repeatable noise behind the "MZ" that begins a DOS or Windows
    // program.
    std::string stub(7000, '\0');
    std::mt19937 random(7);
    for (char& c : stub) c = static_cast<char>(random());
    stub.replace(0, 2, "MZ");
    // With the offsets adjusted (zip -A), and as a stub is often just put in
    // front, the offsets still counting from the ZIP data.
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted ? "adjusted" : "not adjusted");
        // Written anew in each pass because zip -A changes the file in place. In the unadjusted
        // pass the first member is recorded at offset 0 but lies at byte 7000, so a reader has to
        // work out the shift itself.
        WriteFile(dir.file("SETUP.EXE"), stub + ReadFile(dir.file("plain.zip")));
        if (adjusted) {
            ASSERT_EQ(RunProgram({"zip", "-q", "-A", dir.file("SETUP.EXE")}).exitCode, 0);
        }
        auto tested = RunProgram({kCli, "test", dir.file("SETUP.EXE")});
        EXPECT_EQ(tested.out, "Zip file verified !\n") << tested.err;
        // Without this, files from the first pass could satisfy the comparison in the second, or
        // lead to overwrite questions.
        fs::remove_all(dir.file("out"));
        EXPECT_EQ(RunProgram({kCli, "extract", dir.file("SETUP.EXE"), "--to", dir.file("out")}).exitCode, 0);
        ExpectSameTree(source, dir.file("out"));
    }
}

// The old archives hold shrunk, reduced, imploded and encrypted members; their
// CRCs come from the tools that made them.
TEST(SampleArchives, OldMethodsVerifyAndExtractToTheirCrcs) {
    struct Sample {
        const char* file;
        const char* password;
    };
    const Sample samples[] = {
        {"cc_SHRUNK.ZIP", nullptr},       {"cc_imploding-4Kdict-2trees.zip", nullptr},
        {"cc_imploding-8Kdict-3trees.zip", nullptr}, {"sc_Zip.shrink.zip", nullptr},
        {"sc_Zip.reduce1.zip", nullptr},  {"sc_Zip.reduce2.zip", nullptr},
        {"sc_Zip.reduce3.zip", nullptr},  {"sc_Zip.reduce4.zip", nullptr},
        {"sc_Zip.implode.zip", nullptr},  {"z2_shrink.zip", nullptr},
        {"z2_reduce.zip", nullptr},       {"z2_implode.zip", nullptr},
        {"sc_zipcrypto.zip", "test"},     {"sc_Zip.deflate.pkware.zip", "12345678"},
    };
    // Each sample gets its own scratch folder, so files of the same name in different archives
    // cannot be mixed up.
    for (const auto& s : samples) {
        ScratchDir dir;
        const std::string archive = kSamples + "/" + s.file;
        std::vector<std::string> pw;
        if (s.password) pw = {"--password", s.password};
        std::vector<std::string> test = {kCli, "test", archive};
        test.insert(test.end(), pw.begin(), pw.end());
        auto tested = RunProgram(test);
        EXPECT_EQ(tested.out, "Zip file verified !\n") << s.file << tested.err;
        std::vector<std::string> extract = {kCli, "extract", archive, "--to", dir.file("out")};
        extract.insert(extract.end(), pw.begin(), pw.end());
        EXPECT_EQ(RunProgram(extract).exitCode, 0) << s.file;

        // The archive is opened again in this process only to read its catalogue. The CRC and size
        // of each extracted file are computed from disk and compared with the recorded ones, which
        // does not rely on the program's own verdict.
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive)) << s.file;
        std::size_t files = 0;
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            // An entry without a title has no file of its own to compare.
            if (zip.EntryTitle(i).empty()) continue;
            std::string name = zip.EntryName(i);
            // Backslashes in the entry name become "/" so that it can be used as a path below the
            // output folder.
            std::replace(name.begin(), name.end(), '\\', '/');
            std::string bytes = ReadFile(dir.file("out/") + name);
            EXPECT_EQ(platform::Crc32(0, bytes.data(), bytes.size()), zip.EntryCrc(i)) << s.file << " " << name;
            EXPECT_EQ(bytes.size(), zip.EntrySize(i)) << s.file << " " << name;
            ++files;
        }
        // Guards against a sample passing merely because no entry was compared.
        EXPECT_GT(files, 0u) << s.file;
    }
}

// Such names are not refused but cut down: leading "..", a root slash and a drive prefix are
// dropped and the remainder is kept, so "/abs/root.txt" becomes abs/root.txt and "D:rel.txt"
// becomes rel.txt. The exit code is therefore 0.
TEST(CliExtract, HostileNamesStayBelowTheTarget) {
    ScratchDir dir;
    std::vector<testzip::Member> entries;
    for (const char* name : {"../escape.txt", "/abs/root.txt", "..\\..\\win.txt", "C:\\drive.txt", "D:rel.txt"}) {
        testzip::Member e;
        e.name = name;
        e.data = name;
        entries.push_back(e);
    }
    WriteFile(dir.file("bad.zip"), testzip::Build(entries).bytes);
    fs::create_directories(dir.file("deep/target"));
    auto r = RunProgram({kCli, "extract", dir.file("bad.zip"), "--to", dir.file("deep/target")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Listed from the parent of the target, so a file that climbed one level would appear as an
    // extra name. One that climbed further would be missing from the list.
    EXPECT_EQ(FilesBelow(dir.file("deep")), (std::vector<std::string>{"target/abs/root.txt", "target/drive.txt",
                                                                  "target/escape.txt", "target/rel.txt",
                                                                  "target/win.txt"}));
    EXPECT_FALSE(fs::exists(dir.file("escape.txt")));
}

TEST(CliExtract, OverwriteFollowsTheOptionAndSkipsWithoutATerminal) {
    ScratchDir dir;
    testzip::Member e;
    e.name = "f.txt";
    e.data = "from archive";
    WriteFile(dir.file("a.zip"), testzip::Build({e}).bytes);
    fs::create_directories(dir.file("out"));
    struct Case {
        std::vector<std::string> options;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "existing"},                                // ask, no terminal: skipped
        {{"--overwrite", "newer"}, "existing"},          // the file on disk is newer
        {{"--yes"}, "from archive"},                     // ask, answered Yes
        {{"--overwrite", "always"}, "from archive"},
    };
    // The file is put back before each case, because a case that overwrites it would otherwise
    // spoil the next. Leaving the file alone is no error, so every case expects 0.
    for (const auto& c : cases) {
        WriteFile(dir.file("out/f.txt"), "existing");
        std::vector<std::string> argv = {kCli, "extract", dir.file("a.zip"), "--to", dir.file("out")};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = RunProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFile(dir.file("out/f.txt")), c.expected) << (c.options.empty() ? "" : c.options[0]);
    }
    // An unknown option value is a usage error and gives 2, unlike the 1 used for errors in
    // entries.
    EXPECT_EQ(RunProgram({kCli, "extract", dir.file("a.zip"), "--overwrite", "sometimes"}).exitCode, 2);
}

// Folders other tools store (empty ones too) come back as folders with their
// times and modes; so do the folders of an MS-DOS archive, marked by attribute alone.
TEST(CliExtract, FolderEntriesOfPeersComeBackAsFolders) {
    ScratchDir dir;
    const std::string tree = dir.file("src/tree");
    fs::create_directories(tree + "/empty");
    fs::create_directories(tree + "/sub/emptier");
    WriteFile(tree + "/sub/f.txt", "in sub");
    // 0750 and 0700 differ from what a newly made folder commonly gets, so they show that the mode
    // really came from the archive.
    const std::vector<std::pair<const char*, fs::perms>> folders = {
        {"tree", fs::perms(0755)}, {"tree/empty", fs::perms(0750)}, {"tree/sub", fs::perms(0755)},
        {"tree/sub/emptier", fs::perms(0700)}};
    // tm_year counts from 1900 and tm_mon from 0, so this is 4 March 2001, 12:30:00 local time; -1
    // lets mktime decide on daylight saving. The even second survives the two-second steps of
    // MS-DOS times.
    struct tm when {};
    when.tm_year = 101, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 12, when.tm_min = 30, when.tm_isdst = -1;
    const auto stamp = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mktime(&when)));
    // Done once the tree is complete, since creating anything in a folder would change its time
    // again.
    for (const auto& [folder, mode] : folders) {
        fs::permissions(dir.file("src/") + folder, mode);
        fs::last_write_time(dir.file("src/") + folder, stamp);
    }
    // Sorting the walk puts each folder before those inside it. Writing top itself is what stores
    // the folder entries, including those of empty folders.
    const char python[] = "import os, sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    for top, dirs, files in sorted(os.walk('tree')):\n"
                          "        z.write(top)\n"
                          "        for f in files: z.write(os.path.join(top, f))\n";
    const std::vector<PeerArchive> peers = {
        {"zip -r", {"zip", "-q", "-r", "ARCHIVE", "tree"}, "zip"},
        {"7zz a", {"7zz", "a", "-tzip", "-bso0", "-bsp0", "ARCHIVE", "tree"}, "7zz"},
        {"python zipfile", {"python3", "-c", python, "ARCHIVE"}, "python3"},
    };
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.label);
        // A missing tool is passed over instead of skipping the test, so the other peers and the
        // MS-DOS part still run.
        if (!HaveProgram(peer.program)) continue;
        const std::string archive = dir.file("peer.zip");
        // zip and 7zz add to an archive that already exists, so one peer's entries would end up in
        // the next peer's archive.
        fs::remove(archive);
        std::vector<std::string> argv = peer.argv;
        for (auto& a : argv)
            if (a == "ARCHIVE") a = archive;
        auto made = RunProgram(argv, dir.file("src"));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string target = dir.file("out");
        fs::remove_all(target);
        auto r = RunProgram({kCli, "extract", archive, "--to", target});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFile(target + "/tree/sub/f.txt"), "in sub");
        for (const auto& [folder, mode] : folders) {
            const std::string path = target + "/" + folder;
            ASSERT_TRUE(fs::is_directory(path)) << folder;
            EXPECT_EQ(fs::status(path).permissions(), mode) << folder;
            EXPECT_EQ(fs::last_write_time(path), stamp) << folder;
        }
    }

    // MS-DOS: "DOCS" is a folder by its attribute 0x10 alone, "DOCS/READ.ME" a file in it.
    testzip::Member docs;
    // The name has no trailing "/". If this entry came out as an empty file, there would be no
    // folder for DOCS/READ.ME to go into.
    docs.name = "DOCS";
    docs.external = 0x10;
    testzip::Member readMe;
    readMe.name = "DOCS/READ.ME";
    readMe.data = "read me";
    WriteFile(dir.file("dos.zip"), testzip::Build({docs, readMe}).bytes);
    auto r = RunProgram({kCli, "extract", dir.file("dos.zip"), "--to", dir.file("dos")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir.file("dos/DOCS")));
    EXPECT_EQ(ReadFile(dir.file("dos/DOCS/READ.ME")), "read me");
}

// Tells two results apart: 1 when the archive opens but an entry fails, 2 when there is no usable
// archive or the command is incomplete.
TEST(CliTest, DamagedUnsupportedAndMissingArchives) {
    ScratchDir dir;
    testzip::Member ppmd;
    ppmd.name = "x.bin";
    // Method 98 is PPMd in the ZIP format. The message must carry both the number and the entry's
    // name.
    ppmd.method = 98;
    ppmd.crc = 0;
    WriteFile(dir.file("ppmd.zip"), testzip::Build({ppmd}).bytes);
    auto r = RunProgram({kCli, "test", dir.file("ppmd.zip")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Zip file has errors !\n");
    EXPECT_NE(r.err.find("Compression method not supported (98) : x.bin !"), std::string::npos) << r.err;

    testzip::Member damaged;
    damaged.name = "d.txt";
    damaged.data = "payload";
    // Deliberately not the CRC of the data. The question about cancelling reaches the error output
    // even though nobody is there to answer it.
    damaged.crc = 1;
    WriteFile(dir.file("crc.zip"), testzip::Build({damaged}).bytes);
    r = RunProgram({kCli, "test", dir.file("crc.zip")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Crc mismatch, cancel processing ?"), std::string::npos);

    // A thousand equal letters hold no ZIP signature, so opening fails before any entry can be
    // tested.
    WriteFile(dir.file("junk.zip"), std::string(1000, 'j'));
    EXPECT_EQ(RunProgram({kCli, "test", dir.file("junk.zip")}).exitCode, 2);
    EXPECT_EQ(RunProgram({kCli, "test", dir.file("none.zip")}).exitCode, 2);
    EXPECT_EQ(RunProgram({kCli, "test"}).exitCode, 2);
}

}  // namespace
