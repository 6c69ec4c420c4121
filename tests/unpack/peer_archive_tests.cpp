// Members made by other tools: Info-ZIP zip at run time (every level, with and
// without a password) and the sample archives of old tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "member_window.h"
#include "test_support/host_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_layout.h"

namespace unpack_test {
namespace {

using test_support::ReadFile;
using test_support::ReadZipMembers;
using test_support::ZipMember;

// Runs one archive member through EXTRACT using the sizes, method and flags that the archive
// records for it. Pass null for output when only the result and CRC matter.
ExtractOutcome ExpandMember(const Bytes& archive, const ZipMember& m, const char* password, Bytes* output) {
    const Bytes data = test_support::MemberData(archive, m);
    MemberWindow w(data);
    MemberCall call;
    // Set explicitly, so Extract uses the recorded packed size and not the data.size() passed to
    // it below.
    call.cbPacked = static_cast<std::int32_t>(m.packedSize);
    call.cbUnpacked = static_cast<std::int32_t>(m.unpackedSize);
    call.method = m.method;
    call.flags = m.flags;
    call.password = password;
    const auto out = Extract(w, data.size(), call);
    if (output) *output = w.output;
    return out;
}

// One run of the zip program: the level switch goes to the command line as it stands, and password
// decides whether the members are encrypted.
struct ZipRun {
    std::string level;  // "-0" .. "-9"
    bool password;
};

// GoogleTest finds this by argument lookup and prints the case in readable form, such as "-6 -P",
// in place of its raw bytes.
void PrintTo(const ZipRun& r, std::ostream* os) { *os << r.level << (r.password ? " -P" : ""); }

class InfoZipMembers : public ::testing::TestWithParam<ZipRun> {};

// Compares each expanded member with the file that went in, not just with the CRC in the archive,
// so the packer's input is the final reference.
TEST_P(InfoZipMembers, ExpandExactly) {
    const auto& run = GetParam();
    test_support::ScratchDir dir;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"text.txt", TextCorpus(180000)}, {"records.bin", BinaryCorpus(90000)},
        {"noise.bin", RandomCorpus(40000)}, {"empty.txt", {}}, {"tiny.txt", {'h', 'i', '\n'}}};
    // The file names are relative and the program runs in the scratch folder, so the archive
    // stores the bare names that are compared later.
    std::vector<std::string> argv = {"zip", "-q", "-X", run.level};
    if (run.password) argv.insert(argv.end(), {"-P", "pass word"});
    argv.push_back("out.zip");
    for (const auto& [name, data] : files) {
        test_support::WriteFile(dir.file(name), data);
        argv.push_back(name);
    }
    ASSERT_EQ(test_support::RunProgram(argv, dir.path()).exitCode, 0) << "zip is needed for this test";
    const Bytes archive = ReadFile(dir.file("out.zip"));
    const auto members = ReadZipMembers(archive);
    // Fatal, because the loop below indexes members by position in files; a shorter list would be
    // read past its end.
    ASSERT_EQ(members.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& m = members[i];
        ASSERT_EQ(m.name, files[i].first);
        // Bit 0 of the flags marks an encrypted member. This proves that the password runs really
        // test decryption and the others do not.
        EXPECT_EQ((m.flags & 1) != 0, run.password);
        Bytes output;
        // The password is passed in the plain runs too, where it must have no effect on members
        // without the encryption flag.
        const auto out = ExpandMember(archive, m, "pass word", &output);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.crc, m.crc) << m.name;
        EXPECT_TRUE(output == files[i].second) << m.name;
        // One letter in the wrong case must spoil the CRC. Empty members are left out: no output
        // gives CRC 0 under any password, which would match.
        if (run.password && m.unpackedSize > 0) {
            EXPECT_NE(ExpandMember(archive, m, "pass Word", nullptr).crc, m.crc) << m.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, InfoZipMembers,
                         ::testing::Values(ZipRun{"-0", false}, ZipRun{"-1", false}, ZipRun{"-2", false},
                                           ZipRun{"-3", false}, ZipRun{"-4", false}, ZipRun{"-5", false},
                                           ZipRun{"-6", false}, ZipRun{"-7", false}, ZipRun{"-8", false},
                                           ZipRun{"-9", false}, ZipRun{"-0", true}, ZipRun{"-6", true},
                                           ZipRun{"-9", true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // leading dash is dropped: "-6" with a password becomes
                             // "level6_password".
                             return "level" + info.param.level.substr(1) + (info.param.password ? "_password" : "");
                         });

// Members of the methods beyond deflate, as 7-Zip and Python's zipfile write them.
struct MethodArchive {
    // Also used as the test name, so it must keep to letters, digits and underscores and be unique
    // in the suite.
    const char* name;
    std::vector<std::string> make;  // command run in the folder with the files; "ARCHIVE" and "FILES" filled in
    std::uint16_t method;
};

void PrintTo(const MethodArchive& c, std::ostream* os) { *os << c.name; }

class OtherMethodMembers : public ::testing::TestWithParam<MethodArchive> {};

// Lets the peer pack a set of files, then expands each member by the method the archive gives for
// it and compares it with the source file.
TEST_P(OtherMethodMembers, ExpandExactly) {
    const auto& c = GetParam();
    test_support::ScratchDir dir;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"text.txt", TextCorpus(300000)}, {"records.bin", BinaryCorpus(90000)},
        {"noise.bin", RandomCorpus(40000)}, {"tiny.txt", {'h', 'i', '\n'}}};
    std::vector<std::string> argv;
    // FILES becomes one argument per file and ARCHIVE becomes out.zip, so "ARCHIVE", "FILES" ends
    // up as out.zip text.txt records.bin noise.bin tiny.txt. Other words pass unchanged.
    for (const std::string& word : c.make) {
        if (word == "FILES") {
            for (const auto& f : files) argv.push_back(f.first);
        } else {
            argv.push_back(word == "ARCHIVE" ? "out.zip" : word);
        }
    }
    for (const auto& [name, data] : files) test_support::WriteFile(dir.file(name), data);
    ASSERT_EQ(test_support::RunProgram(argv, dir.path()).exitCode, 0) << c.name << ": the peer is needed for this test";
    const Bytes archive = ReadFile(dir.file("out.zip"));
    const auto members = ReadZipMembers(archive);
    ASSERT_EQ(members.size(), files.size());
    // A packer may pick another method, such as plain storing, for data that does not shrink. So
    // one member with the expected method is enough, but without it the test would prove nothing
    // about that method.
    bool sawMethod = false;
    for (const auto& m : members) {
        sawMethod = sawMethod || m.method == c.method;
        // Members are matched by name, so the order in which the peer writes them does not matter.
        const auto expected = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == m.name; });
        ASSERT_NE(expected, files.end()) << m.name;
        Bytes output;
        const auto out = ExpandMember(archive, m, nullptr, &output);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.crc, m.crc) << c.name << " " << m.name;
        EXPECT_TRUE(output == expected->second) << c.name << " " << m.name;
    }
    EXPECT_TRUE(sawMethod) << c.name << " wrote no member with method " << c.method;
}

// Run with -c, so sys.argv[1] is the method name, sys.argv[2] the archive and the rest the files;
// the cases below must keep that order. Leaving the with block closes the archive, which writes
// its central directory.
const char kPythonZip[] =
    "import sys, zipfile\n"
    "m = {'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA}[sys.argv[1]]\n"
    "with zipfile.ZipFile(sys.argv[2], 'w', m) as z:\n"
    "    for f in sys.argv[3:]: z.write(f)\n";

// The last number is the ZIP method id the peer should write: 9 for Deflate64, 12 for bzip2, 14
// for LZMA.
INSTANTIATE_TEST_SUITE_P(
    Peers, OtherMethodMembers,
    ::testing::Values(MethodArchive{"sevenzip_deflate64", {"7zz", "a", "-tzip", "-bd", "-mm=Deflate64", "-mx=9", "ARCHIVE", "FILES"}, 9},
                      MethodArchive{"sevenzip_deflate64_fast", {"7zz", "a", "-tzip", "-bd", "-mm=Deflate64", "-mx=1", "ARCHIVE", "FILES"}, 9},
                      MethodArchive{"sevenzip_bzip2", {"7zz", "a", "-tzip", "-bd", "-mm=BZip2", "ARCHIVE", "FILES"}, 12},
                      MethodArchive{"sevenzip_lzma", {"7zz", "a", "-tzip", "-bd", "-mm=LZMA", "ARCHIVE", "FILES"}, 14},
                      MethodArchive{"zipfile_bzip2", {"python3", "-c", kPythonZip, "bzip2", "ARCHIVE", "FILES"}, 12},
                      MethodArchive{"zipfile_lzma", {"python3", "-c", kPythonZip, "lzma", "ARCHIVE", "FILES"}, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored archive, the password for its members and the number of members it must list.
struct SampleCase {
    const char* file;
    const char* password;
    std::size_t members;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

class SampleArchives : public ::testing::TestWithParam<SampleCase> {};

// The source files are not at hand here, so the CRC and unpacked size recorded in the archive
// serve as the reference.
TEST_P(SampleArchives, EncryptedMembersVerify) {
    const auto& c = GetParam();
    const Bytes archive = ReadFile(std::string(UNPACK_TEST_DATA) + "/" + c.file);
    const auto members = ReadZipMembers(archive);
    // Without the exact count, an archive that listed no members would pass, as the loop would
    // check nothing.
    ASSERT_EQ(members.size(), c.members);
    for (const auto& m : members) {
        Bytes output;
        const auto out = ExpandMember(archive, m, c.password, &output);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.crc, m.crc) << m.name;
        EXPECT_EQ(output.size(), m.unpackedSize) << m.name;
        // Only encrypted members with data can show a wrong password; for the others the CRC would
        // match regardless.
        if ((m.flags & 1) && m.unpackedSize > 0) {
            EXPECT_NE(ExpandMember(archive, m, "wrong", nullptr).crc, m.crc) << m.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleArchives,
                         ::testing::Values(SampleCase{"sc_zipcrypto.zip", "test", 8},
                                           SampleCase{"sc_Zip.deflate.pkware.zip", "12345678", 2}),
                         [](const auto& info) {
                             // The file name serves as the test name once its other characters are
                             // replaced: "sc_zipcrypto.zip" becomes "sc_zipcrypto_zip". The cast
                             // is needed because isalnum is undefined for negative char values.
                             std::string n = info.param.file;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace unpack_test
