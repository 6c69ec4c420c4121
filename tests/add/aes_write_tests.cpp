// Entries written with AES-256 by tarvo-cli add and recompress: 7-Zip tests
// and extracts them, Python's zipfile (which cannot decrypt them) finds the
// structure the AES extension asks for, and recompression keeps or drops the
// encryption as asked.
#include <map>
#include <sstream>

#include "add_fixture.h"

namespace addtest {
namespace {

const char kPassword[] = "p w 1";

// One member as aes_fields.py sees it.
struct AesMember {
    int method = 0;
    int flags = 0;
    int needed = 0;
    std::string crc, central, local, read;
};

std::map<std::string, AesMember> AesMembers(const std::string& archive) {
    RunResult r = RunProgram({"python3", ADD_TEST_SOURCE "/aes_fields.py", archive});
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, AesMember> members;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        AesMember m;
        std::getline(fields, name, '\t');
        fields >> m.method >> m.flags >> m.needed >> m.crc >> m.central >> m.local >> m.read;
        members[name] = m;
    }
    return members;
}

class AesWrite : public SourceTreeFixture {
protected:
    // Extracted by 7-Zip with `password`, the files are the sources byte for byte.
    void ExpectSevenZipExtractsTheSources(const std::string& archive, const std::string& password) {
        const std::string pw = "-p" + password;  // "-p" alone would ask
        RunResult tested = RunProgram({"7zz", "t", password.empty() ? "-bd" : pw, archive});
        EXPECT_EQ(tested.status, 0) << tested.output;
        const std::string out = Path("7zz-out");
        fs::remove_all(out);
        RunResult x = RunProgram({"7zz", "x", password.empty() ? "-bd" : pw, "-o" + out, archive});
        ASSERT_EQ(x.status, 0) << x.output;
        for (const auto& [name, bytes] : sources_) EXPECT_EQ(ReadBytes(out + "/" + name), bytes) << name;
    }

    std::string AddAll(const std::string& name, std::vector<std::string> options) {
        const std::string archive = Path(name);
        std::vector<std::string> argv = {Cli(), "add", archive, "src", "--recurse"};
        argv.insert(argv.end(), options.begin(), options.end());
        RunResult add = RunProgram(argv, Path(""));
        EXPECT_EQ(add.status, 0) << add.output;
        return archive;
    }
};

TEST_F(AesWrite, SevenZipVerifiesAndExtractsWhatAddWrites) {
    const std::string archive = AddAll("aes.zip", {"--encryption", "aes256", "--password", kPassword});
    EXPECT_TRUE(Leftovers().empty());
    ExpectSevenZipExtractsTheSources(archive, kPassword);

    RunResult ours = RunProgram({Cli(), "test", archive, "--password", kPassword});
    EXPECT_EQ(ours.status, 0) << ours.output;
    RunResult wrong = RunProgram({Cli(), "test", archive, "--password", "p w 2"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.output.find("Wrong password for : src/readme.txt"), std::string::npos) << wrong.output;
    EXPECT_EQ(RunProgram({"7zz", "t", "-pp w 2", archive}).status, 2);
}

// Method 99, flag bit 0, version 5.1, CRC 0 and the same AE-2 AES-256 field
// with the real method in both headers; Python's zipfile says it cannot decrypt.
TEST_F(AesWrite, EveryFileGetsTheAesStructureInBothHeaders) {
    const std::string archive = AddAll("aes.zip", {"--encryption", "aes256", "--password", kPassword});
    auto members = AesMembers(archive);
    ASSERT_EQ(members.size(), sources_.size() + folders_.size());
    // Folders hold no data to encrypt.
    for (const auto& folder : folders_) {
        EXPECT_EQ(members[folder].method, 0) << folder;
        EXPECT_EQ(members[folder].central, "-") << folder;
        members.erase(folder);
    }
    const std::map<std::string, int> realMethod = {{"src/readme.txt", 8}, {"src/data.bin", 0},
                                                   {"src/sub/notes.txt", 8}, {"src/sub/one.txt", 0},
                                                   {"src/empty.txt", 0}};
    for (const auto& [name, m] : members) {
        EXPECT_EQ(m.method, 99) << name;
        EXPECT_EQ(m.flags & 0x41, 0x01) << name;
        EXPECT_EQ(m.needed, 51) << name;
        EXPECT_EQ(m.crc, "00000000") << name;
        EXPECT_EQ(m.central, "2.AE.3." + std::to_string(realMethod.at(name))) << name;
        EXPECT_EQ(m.local, m.central) << name;
        EXPECT_EQ(m.read, "NotImplementedError") << name;
    }
}

// An add to an AES archive copies its entries as they are; the new ones take
// the encryption asked for this time, and the mixed archive verifies.
TEST_F(AesWrite, AddingToAnAesArchiveKeepsItsEntries) {
    const std::string archive = AddAll("aes.zip", {"--encryption", "aes256", "--password", kPassword});
    File("src/later.txt", TextOf(5000, 9));
    RunResult add = RunProgram({Cli(), "add", archive, "src/later.txt", "--password", kPassword}, Path(""));
    ASSERT_EQ(add.status, 0) << add.output;
    const auto members = AesMembers(archive);
    EXPECT_EQ(members.at("src/later.txt").method, 8);
    EXPECT_EQ(members.at("src/readme.txt").method, 99);
    sources_["src/later.txt"] = TextOf(5000, 9);
    ExpectSevenZipExtractsTheSources(archive, kPassword);
}

// Recompression with a new password encrypts as --encryption says (the
// traditional cipher unless it says AES), also entries that were AES before.
TEST_F(AesWrite, RecompressionEncryptsAsAsked) {
    struct Case {
        const char* what;
        std::vector<std::string> addOptions;
        std::vector<std::string> recompressOptions;
        int method;              // of readme.txt afterwards
        std::string password;    // afterwards
    };
    const Case cases[] = {
        {"traditional to AES", {"--password", "old"}, {"--old-password", "old", "--new-password", "new", "--encryption", "aes256"}, 99, "new"},
        {"AES to AES", {"--password", "old", "--encryption", "aes256"}, {"--old-password", "old", "--new-password", "new", "--encryption", "aes256"}, 99, "new"},
        {"AES to traditional", {"--password", "old", "--encryption", "aes256"}, {"--old-password", "old", "--new-password", "new"}, 8, "new"},
        {"AES to none", {"--password", "old", "--encryption", "aes256"}, {"--old-password", "old"}, 8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Path("r.zip"));
        const std::string archive = AddAll("r.zip", c.addOptions);
        std::vector<std::string> argv = {Cli(), "recompress", archive, "--level", "6"};
        argv.insert(argv.end(), c.recompressOptions.begin(), c.recompressOptions.end());
        RunResult r = RunProgram(argv);
        ASSERT_EQ(r.status, 0) << r.output;
        const auto members = AesMembers(archive);
        EXPECT_EQ(members.at("src/readme.txt").method, c.method);
        for (const auto& [name, m] : members) {
            // The AES field goes where AES goes, from both headers.
            EXPECT_EQ(m.central == "-", m.method != 99) << name;
            EXPECT_EQ(m.local, m.central) << name;
        }
        ExpectSevenZipExtractsTheSources(archive, c.password);
        if (c.method != 99) {
            // What is not AES any more, Info-ZIP reads.
            std::vector<std::string> unzip = {"unzip", "-tq"};
            if (!c.password.empty()) unzip.insert(unzip.end(), {"-P", c.password});
            unzip.push_back(archive);
            RunResult u = RunProgram(unzip);
            EXPECT_EQ(u.status, 0) << u.output;
        }
    }
}

TEST_F(AesWrite, AnUnknownEncryptionIsBadUsage) {
    const std::vector<std::vector<std::string>> lines = {
        {Cli(), "add", Path("u.zip"), Path("src"), "--encryption", "aes128", "--password", "x"},
        {Cli(), "recompress", Path("u.zip"), "--level", "6", "--encryption", "AES256"},
    };
    for (const auto& argv : lines) {
        RunResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 2) << argv[1];
        EXPECT_NE(r.output.find("--encryption takes aes256 or traditional"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(Path("u.zip")));
}

}  // namespace
}  // namespace addtest
