// AES entries made by 7-Zip, read through tarvo-cli: a wrong password is told
// as one, a changed byte fails the authentication, AE-1 entries are held to
// their CRC as well, list shows the real method; other strong encryption is
// refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/aes_cipher.h"
#include "extract_fixture.h"
#include "file_text.h"
#include "platform/crc32.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_builder.h"
#include "test_support/zip_layout.h"

using namespace extract_test;
using test_support::HaveProgram;
using test_support::RunProgram;
using test_support::ScratchDir;
namespace fs = std::filesystem;

namespace {

const std::string kCli = TARVO_CLI_PATH;
const char kPassword[] = "Quitte 7";

std::string Text(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of notes\n";
    text.resize(size);
    return text;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A test that found errors, with the messages it must and must not have given.
void ExpectErrors(const test_support::RunResult& tested, const std::vector<std::string>& said,
                  const std::vector<std::string>& unsaid) {
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_EQ(tested.out, "Zip file has errors !\n");
    for (const auto& text : said) EXPECT_NE(tested.err.find(text), std::string::npos) << text << " in\n" << tested.err;
    for (const auto& text : unsaid) EXPECT_EQ(tested.err.find(text), std::string::npos) << text << " in\n" << tested.err;
}

class SevenZipAes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
        fs::create_directories(dir.file("src/docs"));
        notes = Text(40000);
        WriteFile(dir.file("src/docs/notes.txt"), notes);
        WriteFile(dir.file("src/tiny.txt"), "tiny");
        archive = dir.file("aes.zip");
        auto made = RunProgram({"7zz", "a", "-tzip", "-mem=AES256", std::string("-p") + kPassword, "-bso0", "-bsp0",
                                archive, "docs", "tiny.txt"},
                               dir.file("src"));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    test_support::RunResult Test(const std::string& path, const std::string& password = kPassword) {
        return RunProgram({kCli, "test", path, "--password", password});
    }
    // A copy of the archive in which `change` has edited the local and the
    // central header of entry `name` (given their offsets in the bytes).
    std::string Patched(const std::string& name,
                        const std::function<void(std::string& bytes, std::size_t header, bool central)>& change) {
        std::string bytes = ReadFile(archive);
        change(bytes, bytes.rfind("PK\x03\x04", Member(name).dataOffset), false);
        for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 1))
            if (bytes.compare(at + 46, name.size(), name) == 0) change(bytes, at, true);
        const std::string path = dir.file("patched.zip");
        WriteFile(path, bytes);
        return path;
    }
    test_support::ZipMember Member(const std::string& name) {
        for (const auto& m : test_support::ReadZipMembers(Bytes(ReadFile(archive))))
            if (m.name == name) return m;
        ADD_FAILURE() << name << " not in the archive";
        return {};
    }

    ScratchDir dir;
    std::string notes;
    std::string archive;
};

TEST_F(SevenZipAes, AWrongPasswordIsToldAsOneAndWritesNothing) {
    ExpectErrors(Test(archive, "quitte 7"), {"Wrong password for : docs/notes.txt", "Wrong password for : tiny.txt"},
                 {"Authentication failed", "Crc mismatch"});

    auto extracted = RunProgram({kCli, "extract", archive, "--to", dir.file("out"), "--password", "x"});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.file("out/docs/notes.txt")));
    EXPECT_FALSE(fs::exists(dir.file("out/tiny.txt")));
}

TEST_F(SevenZipAes, AChangedByteFailsTheAuthentication) {
    const auto notesMember = Member("docs/notes.txt");
    struct Case {
        const char* what;
        std::size_t offset;  // from the start of the entry's data
    };
    const Case cases[] = {
        {"a byte of the data", 16 + 2 + notesMember.packedSize / 2 - 14},
        {"the first data byte", 16 + 2},
        {"the last byte of the code", notesMember.packedSize - 1},
    };
    for (const auto& c : cases) {
        std::string bytes = ReadFile(archive);
        bytes[notesMember.dataOffset + c.offset] ^= 0x20;
        const std::string damaged = dir.file("damaged.zip");
        WriteFile(damaged, bytes);
        SCOPED_TRACE(c.what);
        ExpectErrors(Test(damaged), {"docs/notes.txt: Authentication failed, cancel processing ?"}, {"tiny.txt:"});
    }
}

TEST_F(SevenZipAes, ListShowsTheRealMethodAndTheEncryptedMark) {
    auto listed = RunProgram({kCli, "list", archive});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // index name size packed method date time attr crc
    bool seen = false;
    std::size_t at = 0;
    while (at < listed.out.size()) {
        const std::string line = listed.out.substr(at, listed.out.find('\n', at) - at);
        at += line.size() + 1;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        ASSERT_EQ(fields.size(), 9u) << line;
        if (fields[1] != "docs/notes.txt") continue;
        seen = true;
        EXPECT_EQ(fields[2], std::to_string(notes.size()));
        EXPECT_EQ(fields[4].substr(0, 9), "Deflated(") << line;
        EXPECT_EQ(fields[7][0], '*') << line;
        EXPECT_EQ(fields[8], "00000000") << "AE-2 stores no CRC";
    }
    EXPECT_TRUE(seen) << listed.out;
}

// The tools that rebuild the directory from the local headers or move the
// records keep what makes an entry AES: its field, its sizes, its data.
TEST_F(SevenZipAes, RebuildSortAndDeleteKeepTheEntriesReadable) {
    for (const std::vector<std::string>& tool : std::vector<std::vector<std::string>>{
             {"rebuild", archive}, {"sort", archive}, {"delete", archive, "tiny.txt"}}) {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), tool.begin(), tool.end());
        auto done = RunProgram(argv);
        ASSERT_EQ(done.exitCode, 0) << tool[0] << ": " << done.err;
        auto tested = Test(archive);
        EXPECT_EQ(tested.out, "Zip file verified !\n") << tool[0] << ": " << tested.err;
    }
    auto extracted = RunProgram({kCli, "extract", archive, "--to", dir.file("out"), "--password", kPassword});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ReadFile(dir.file("out/docs/notes.txt")), notes);
    EXPECT_EQ(RunProgram({"7zz", "t", std::string("-p") + kPassword, archive}).exitCode, 0);
}

// Recompression writes an entry anew only from data it expanded whole and
// checked, sort and rebuild move only records whose form can be checked: each
// hostile archive comes out with entries 7zz verifies, or stays byte for byte.
TEST_F(SevenZipAes, ToolsRewriteOnlyWhatCanBeChecked) {
    const std::string ppmd = dir.file("ppmd.zip");
    ASSERT_EQ(RunProgram({"7zz", "a", "-tzip", "-mm=PPMd", "-mem=AES256", std::string("-p") + kPassword, "-bso0",
                          "-bsp0", ppmd, "docs", "tiny.txt"},
                         dir.file("src"))
                  .exitCode,
              0);
    // tiny.txt's AES field (id, size, version, "AE", strength, method) changed at `at` to `value`.
    auto field = [&](const std::string& name, std::size_t at, char value) {
        const std::string patched = Patched("tiny.txt", [&](std::string& bytes, std::size_t header, bool) {
            bytes[bytes.find(std::string("\x01\x99\x07\x00", 4), header) + at] = value;
        });
        const std::string path = dir.file(name);
        fs::copy_file(patched, path, fs::copy_options::overwrite_existing);
        return path;
    };
    const std::string strong = "Strong encryption is not supported : tiny.txt !";
    struct Case {
        const char* what;
        std::string path;
        std::string refusal;  // of the recompression
    };
    const Case cases[] = {
        {"sound", archive, ""},
        {"PPMd inside", ppmd, "Compression method not supported (98) : docs/notes.txt !"},
        {"strength 4", field("strength.zip", 8, 4), strong},
        {"AE-3", field("version.zip", 4, 3), strong},
        {"method 77", field("method.zip", 9, 77), "Compression method not supported (77) : tiny.txt !"},
        {"short field", field("short.zip", 2, 5), strong},
    };
    const std::vector<std::vector<std::string>> tools = {
        {"recompress", "--level", "6", "--old-password", kPassword, "--new-password", kPassword},
        {"sort"},
        {"rebuild"}};
    for (const auto& c : cases) {
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool[0]);
            const std::string copy = dir.file("copy.zip");
            fs::copy_file(c.path, copy, fs::copy_options::overwrite_existing);
            std::vector<std::string> argv = {kCli, tool[0], copy};
            argv.insert(argv.end(), tool.begin() + 1, tool.end());
            auto done = RunProgram(argv);
            if (done.exitCode == 0) {
                EXPECT_TRUE(tool[0] != "recompress" || c.refusal.empty()) << done.err;
                auto verified = RunProgram({"7zz", "t", std::string("-p") + kPassword, copy});
                EXPECT_EQ(verified.exitCode, 0) << verified.out;
                continue;
            }
            EXPECT_EQ(done.exitCode, 1) << done.err;
            EXPECT_EQ(ReadFile(copy), ReadFile(c.path)) << done.err;
            if (tool[0] == "recompress") {
                EXPECT_NE(done.err.find(c.refusal), std::string::npos) << done.err;
            }
        }
    }
}

// An AE-1 entry keeps its CRC, which is checked besides the code: the same
// sound data with a wrong CRC is a CRC mismatch, not an authentication failure.
TEST_F(SevenZipAes, AnAe1EntryIsHeldToItsCrcToo) {
    const std::uint32_t realCrc = platform::Crc32(0, notes.data(), notes.size());
    // The field's version 2 becomes 1, and the CRC field, 0 in AE-2, gets `crc`.
    auto asAe1 = [&](std::uint32_t crc) {
        return Patched("docs/notes.txt", [crc](std::string& bytes, std::size_t header, bool central) {
            bytes[bytes.find(std::string("\x01\x99\x07\x00\x02\x00" "AE", 8), header) + 4] = 1;
            for (int i = 0; i < 4; ++i) bytes[header + (central ? 16 : 14) + i] = static_cast<char>(crc >> (8 * i));
        });
    };
    auto sound = Test(asAe1(realCrc));
    EXPECT_EQ(sound.out, "Zip file verified !\n") << sound.err;
    ExpectErrors(Test(asAe1(realCrc ^ 1)), {"docs/notes.txt: Crc mismatch, cancel processing ?"},
                 {"Authentication failed"});
}

// The field makes the entry AES: one whose writer left flag bit 0 clear is
// still shown as encrypted, asks for its password and is checked.
TEST_F(SevenZipAes, AnEntryWithoutTheEncryptedFlagIsStillTakenForAes) {
    const std::string path = Patched("docs/notes.txt", [](std::string& bytes, std::size_t header, bool central) {
        bytes[header + (central ? 8 : 6)] &= ~1;
    });
    const std::string listed = RunProgram({kCli, "list", path}).out;
    const std::size_t at = listed.find("docs/notes.txt\t");
    ASSERT_NE(at, std::string::npos) << listed;
    EXPECT_NE(listed.substr(at, listed.find('\n', at) - at).find("\t*"), std::string::npos) << listed;
    auto tested = RunProgram({kCli, "test", path, "docs/notes.txt"}, ".", {std::string("TARVO_PASSWORD=") + kPassword});
    EXPECT_EQ(tested.out, "Zip file verified !\n") << tested.err;
    ExpectErrors(Test(path, "other"), {"Wrong password for : docs/notes.txt"}, {});
}

// An entry made here with the engine's own cipher: a deflate stream of
// "hello" followed by bytes the decoder never asks for, more than one read
// brings. The code covers those too, so they are read and checked: a byte
// changed among them fails the authentication; unchanged, they are still no
// part of the stream, which is damage.
const char kDeflatedHello[] = "\xcb\x48\xcd\xc9\xc9\x07\x00";
constexpr std::size_t kNoFlip = std::size_t{1} << 30;

// An AE-2 entry (AES-256, no CRC) made with the engine's own cipher: `plain`
// encrypted under kPassword, its inner method `method`, its size `size`; the
// byte at `flipAt` of the encrypted data changed after the code was taken.
testzip::Member Ae2Entry(const std::string& name, const std::string& plain, std::uint8_t method, std::uint32_t size,
                         std::size_t flipAt = kNoFlip) {
    const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<std::uint8_t> data(plain.begin(), plain.end());
    engine::AesEntryCipher cipher(kPassword, salt, 3);
    cipher.Encrypt(data.data(), data.size());
    const engine::AesCode code = cipher.Code();
    if (flipAt < data.size()) data[flipAt] ^= 1;
    testzip::Member e;
    e.name = name;
    e.data.assign(reinterpret_cast<const char*>(salt), sizeof salt);
    e.data.append(reinterpret_cast<const char*>(cipher.Verifier().data()), 2);
    e.data.append(data.begin(), data.end());
    e.data.append(reinterpret_cast<const char*>(code.data()), code.size());
    e.method = 99;
    e.flags = 1;
    e.localExtra = e.extra = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03", 9) + static_cast<char>(method) + '\0';
    e.crc = 0;
    e.uncompressedSize = size;
    return e;
}

TEST(AesEntries, TheCodeCoversTheDataTheDecoderLeaves) {
    ScratchDir dir;
    const std::string plain = std::string(kDeflatedHello, 7) + std::string(40000, 'j');
    for (std::size_t flipAt : {kNoFlip, std::size_t{38000}}) {
        const testzip::Member e = Ae2Entry("hello.txt", plain, 8, 5, flipAt);
        WriteFile(dir.file("hello.zip"), testzip::Build({e}).bytes);
        auto extracted = RunProgram({kCli, "extract", dir.file("hello.zip"), "--to", dir.file("out"), "--password",
                                     kPassword, "--overwrite", "always"});
        if (flipAt > e.data.size()) {
            EXPECT_EQ(extracted.exitCode, 1);
            EXPECT_NE(extracted.err.find("Damaged entry : hello.txt"), std::string::npos) << extracted.err;
            EXPECT_NE(extracted.err.find("The compressed stream ends before its size"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(dir.file("out/hello.txt")));
        } else {
            EXPECT_EQ(extracted.exitCode, 1);
            EXPECT_NE(extracted.err.find("hello.txt: Authentication failed"), std::string::npos) << extracted.err;
        }
    }
}

// AE-2 entries store no CRC: what the decoder finds is all there is. One whose
// method tag is not that of its data, or whose size is not what its data
// expands to, is damaged; the sound one beside them comes out.
TEST(DamagedAesEntries, InnerDataThatDoesNotExpandWholeIsDamage) {
    ScratchDir dir;
    const std::string hello(kDeflatedHello, 7);
    WriteFile(dir.file("inner.zip"),
              testzip::Build({Ae2Entry("tagged-bzip2.bin", hello, 12, 5), Ae2Entry("larger.bin", hello, 8, 1000),
                              Ae2Entry("smaller.bin", hello, 8, 3), Ae2Entry("sound.txt", hello, 8, 5)})
                  .bytes);
    const std::vector<std::string> told = {
        "Damaged entry : tagged-bzip2.bin\n\nThe compressed data is invalid !",
        "Damaged entry : larger.bin\n\nThe data expands to less than the size of 1000 bytes !",
        "Damaged entry : smaller.bin\n\nThe data expands to more than the size of 3 bytes !"};
    ExpectErrors(RunProgram({kCli, "test", dir.file("inner.zip"), "--password", kPassword}), told,
                 {"sound.txt", "Authentication failed"});
    auto extracted =
        RunProgram({kCli, "extract", dir.file("inner.zip"), "--to", dir.file("out"), "--password", kPassword});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(FilesBelow(dir.file("out")), std::vector<std::string>{"sound.txt"});
    EXPECT_EQ(ReadFile(dir.file("out/sound.txt")), "hello");
    // The peer finds fault with each of them as well.
    if (HaveProgram("7zz")) {
        auto peer = RunProgram({"7zz", "t", std::string("-p") + kPassword, dir.file("inner.zip")});
        EXPECT_NE(peer.exitCode, 0);
        for (const char* name : {"tagged-bzip2.bin", "larger.bin", "smaller.bin"})
            EXPECT_NE(peer.err.find(std::string(" : ") + name), std::string::npos) << name << " in\n" << peer.err;
    }
}

// Hand-made AES entries that cannot be sound: told as damage or as an
// unsupported method, and the sound entry beside them still comes out.
TEST(DamagedAesEntries, AreToldAndPassedOver) {
    ScratchDir dir;
    const std::string field = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03", 9);
    testzip::Member shorter;  // less than salt, verifier and code
    shorter.name = "short.bin";
    shorter.data = std::string(27, 'x');
    shorter.method = 99;
    shorter.flags = 1;
    shorter.localExtra = shorter.extra = field + std::string("\x08\x00", 2);
    shorter.crc = 0;
    testzip::Member nested = shorter;  // AES inside AES
    nested.name = "nested.bin";
    nested.data = std::string(200, 'n');
    nested.localExtra = nested.extra = field + std::string("\x63\x00", 2);
    testzip::Member plain;
    plain.name = "plain.txt";
    plain.data = "plain";
    WriteFile(dir.file("damaged.zip"), testzip::Build({shorter, nested, plain}).bytes);

    auto extracted = RunProgram({kCli, "extract", dir.file("damaged.zip"), "--to", dir.file("out"), "--password", "pw"});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_NE(extracted.err.find("short.bin: Authentication failed, cancel processing ?"), std::string::npos)
        << extracted.err;
    EXPECT_NE(extracted.err.find("Compression method not supported (99) : nested.bin !"), std::string::npos)
        << extracted.err;
    EXPECT_EQ(ReadFile(dir.file("out/plain.txt")), "plain");
    EXPECT_FALSE(fs::exists(dir.file("out/nested.bin")));
}

TEST(StrongEncryption, IsRefusedByNameAndNotTakenForDamage) {
    ScratchDir dir;
    testzip::Member flagged;  // flag bit 6 beside bit 0
    flagged.name = "strong.bin";
    flagged.data = std::string(64, 's');
    flagged.method = 8;
    flagged.flags = 0x41;
    flagged.crc = 0;
    testzip::Member noField;  // method 99 without the field that says how
    noField.name = "m99.bin";
    noField.data = std::string(64, 'm');
    noField.method = 99;
    noField.flags = 0x01;
    noField.crc = 0;
    testzip::Member plain;
    plain.name = "plain.txt";
    plain.data = "plain";
    WriteFile(dir.file("strong.zip"), testzip::Build({flagged, noField, plain}).bytes);

    ExpectErrors(RunProgram({kCli, "test", dir.file("strong.zip"), "--password", "pw"}),
                 {"Strong encryption is not supported : strong.bin !", "Strong encryption is not supported : m99.bin !"},
                 {"Crc mismatch", "Wrong password"});

    auto extracted = RunProgram({kCli, "extract", dir.file("strong.zip"), "--to", dir.file("out")});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.file("out/plain.txt")), "plain");
    EXPECT_FALSE(fs::exists(dir.file("out/strong.bin")));
    EXPECT_FALSE(fs::exists(dir.file("out/m99.bin")));
}

}  // namespace
