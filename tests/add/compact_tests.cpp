// Deleting, compacting, the in-place central directory and the copy over the
// archive, on archives of the engine and of other tools.
#include <gtest/gtest.h>

#include "add_fixture.h"
#include "platform/files.h"

namespace addtest {
namespace {

class CompactTest : public AddFixture {
protected:
    std::string ThreeEntries(const std::string& name) {
        return MakeArchive(name, {File("one.txt", TextOf(4000, 1)), File("two.txt", TextOf(4000, 2)),
                                  File("three.txt", TextOf(4000, 3))});
    }
};

TEST_F(CompactTest, DeletingTheMiddleEntryClosesTheGap) {
    std::string archive = ThreeEntries("mid.zip");
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    // The local header's extra field (the times) is longer than the central one.
    const std::string bytes = ReadBytes(archive);
    const std::uint32_t localExtra = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
    ASSERT_GT(localExtra, zip.Catalogue[0].Central.extraLength);
    const std::uint32_t firstLength = 30 + 7 + localExtra + zip.EntryPackedSize(0);
    zip.DeleteEntry(1);
    EXPECT_TRUE(zip.NeedsRewrite);
    ASSERT_TRUE(zip.Compact());
    EXPECT_FALSE(zip.NeedsRewrite);
    EXPECT_EQ(zip.Catalogue[1].Central.localHeaderOffset, firstLength);
    zip.Close();
    auto members = PythonMembers(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].name, "three.txt");
    EXPECT_EQ(members[1].offset, firstLength);
    EXPECT_EQ(members[1].crc, CrcOf(TextOf(4000, 3)));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(CompactTest, DeletingEverythingLeavesTheEmptyEndRecord) {
    std::string archive = ThreeEntries("all.zip");
    {
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        while (zip.Count() > 0) zip.DeleteEntry(0);
        // Close compacts what is pending.
    }
    EXPECT_EQ(ReadBytes(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(CompactTest, DeletingSeveralAtOnceKeepsTheRestInOrder) {
    std::string archive = MakeArchive("some.zip", {File("a.txt", TextOf(900, 1)), File("b.txt", TextOf(900, 2)),
                                                   File("c.txt", TextOf(900, 3)), File("d.txt", TextOf(900, 4))});
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    zip.DeleteEntries({2, 0});
    EXPECT_TRUE(zip.NeedsRewrite);
    ASSERT_EQ(zip.Count(), 2u);
    EXPECT_EQ(zip.EntryName(0), "b.txt");
    EXPECT_EQ(zip.EntryName(1), "d.txt");
    zip.Close();
    auto members = PythonMembers(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].crc, CrcOf(TextOf(900, 2)));
    EXPECT_EQ(members[1].crc, CrcOf(TextOf(900, 4)));
}

TEST_F(CompactTest, RemoveEntryCompactsAtOnce) {
    std::string archive = ThreeEntries("rm.zip");
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    ASSERT_TRUE(zip.RemoveEntry(0));
    EXPECT_EQ(PythonMembers(archive).size(), 2u);
}

TEST_F(CompactTest, SelfExtractingStubSurvivesAddsAndCompactions) {
    // A Windows program, known by its name ending in EXE, and a Linux program,
    // which has no extension to tell it by.
    const struct {
        const char* name;
        std::string stub;
    } programs[] = {{"SETUP.EXE", "MZ" + NoiseOf(5000, 3)}, {"setup", "\x7F" "ELF" + NoiseOf(5000, 5)}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string& stub = p.stub;
        std::string plain = ThreeEntries(std::string("plain-") + p.name + ".zip");
        std::string exe = Path(p.name);
        WriteBytes(exe, stub + ReadBytes(plain));
        ASSERT_EQ(RunProgram({"zip", "-q", "-A", exe}).status, 0);  // offsets now count from the stub's first byte

        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(exe));
        ASSERT_TRUE(zip.IsSfx);
        EXPECT_EQ(zip.SfxLength, stub.size());
        engine::FileList list{{File("four.txt", TextOf(3000, 4)), 0}};
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
        EXPECT_EQ(ReadBytes(exe).substr(0, stub.size()), stub);
        zip.DeleteEntry(2);
        ASSERT_TRUE(zip.Compact());
        zip.Close();
        EXPECT_EQ(ReadBytes(exe).substr(0, stub.size()), stub);
        EXPECT_EQ(RunProgram({"unzip", "-tq", exe}).status, 0);
        auto members = PythonMembers(exe);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].offset, stub.size());
    }
}

TEST_F(CompactTest, OtherToolsRecordsKeepTheirLocalExtraFieldsAndDescriptors) {
    // Info-ZIP writes local extra fields longer than the central ones, and a
    // data descriptor for data read from a pipe.
    File("tree/a.txt", TextOf(6000, 1));
    File("tree/b.txt", TextOf(6000, 2));
    File("tree/c.txt", TextOf(6000, 3));
    std::string archive = Path("info.zip");
    ASSERT_EQ(RunProgram({"zip", "-q", "-r", archive, "tree"}, root_).status, 0);
    std::string piped = Path("piped.zip");
    ASSERT_EQ(RunProgram({"sh", "-c", "printf 'streamed data %0200d' 0 | zip -q -fd " + piped + " -"}).status, 0);
    for (const std::string& path : {archive, piped}) {
        SCOPED_TRACE(path);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(path));
        const std::size_t count = zip.Count();
        if (count > 1) zip.DeleteEntry(1);
        engine::FileList list{{File("added.txt", TextOf(1000, 7)), 0}};
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
        ASSERT_TRUE(zip.Compact() || !zip.NeedsRewrite);
        zip.Close();
        RunResult t = RunProgram({"unzip", "-t", path});
        EXPECT_EQ(t.status, 0) << t.output;
        RunResult s = RunProgram({"7zz", "t", path});
        EXPECT_EQ(s.status, 0) << s.output;
        EXPECT_EQ(PythonMembers(path).size(), count > 1 ? count : count + 1);
    }
}

TEST_F(CompactTest, OldToolMembersStayVerifiable) {
    std::string archive = Path("old.zip");
    WriteBytes(archive, ReadBytes(ADD_TEST_DATA "/sc_Zip.shrink.zip"));
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    ASSERT_EQ(zip.Count(), 3u);
    zip.DeleteEntry(0);
    ASSERT_TRUE(zip.Compact());
    zip.Close();
    RunResult t = RunProgram({"unzip", "-t", archive});
    EXPECT_EQ(t.status, 0) << t.output;
}

TEST_F(CompactTest, CentralDirectoryWrittenInPlaceEndsTheFile) {
    std::string archive = ThreeEntries("comment.zip");
    {
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        zip.SetEntryComment(0, "a rather long comment for the first entry");
        zip.SetArchiveComment("archive comment");
        zip.Close();
    }
    const std::size_t longSize = ReadBytes(archive).size();
    {
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        zip.SetEntryComment(0, "short");
        zip.SetEntryAttributes(1, 0x21);
        zip.Close();
    }
    std::string bytes = ReadBytes(archive);
    EXPECT_EQ(bytes.size(), longSize - (41 - 5));
    EXPECT_EQ(bytes.substr(bytes.size() - 15), "archive comment");
    EXPECT_EQ(bytes.substr(bytes.size() - 15 - 22, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}).status, 0);
}

// A host directory whose disk reports how much room it has left.
class TightDisk : public platform::FileProvider {
public:
    TightDisk(std::string prefix, std::uint64_t free) : prefix_(std::move(prefix)), free_(free) {}
    bool Claims(const std::string& path) const override { return path.rfind(prefix_, 0) == 0; }
    std::unique_ptr<platform::FileBackend> Open(const std::string& path, int mode) override {
        int flags = mode == OF_WRITE ? O_WRONLY : mode == OF_READWRITE ? O_RDWR : O_RDONLY;
        return platform::WrapHostDescriptor(::open(path.c_str(), flags | O_CLOEXEC));
    }
    std::unique_ptr<platform::FileBackend> Create(const std::string& path) override {
        return platform::WrapHostDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    }
    bool Delete(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
    bool Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    bool Exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
    std::optional<std::uint64_t> FreeSpace(const std::string&) override { return free_; }

private:
    std::string prefix_;
    std::uint64_t free_;
};

TEST_F(CompactTest, FreeSpaceDecidesBetweenRefusalAndTheInPlaceCopy) {
    fs::create_directories(Path("tight"));
    std::string archive = ThreeEntries("tight/t.zip");
    const std::string before = ReadBytes(archive);
    auto disk = std::make_shared<TightDisk>(Path("tight/"), 0);
    platform::RegisterFileProvider(disk);
    {
        // A bigger archive cannot replace the old one on a full disk.
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        engine::FileList list{{File("big.txt", TextOf(30000, 5)), 0}};
        user_->ExpectBox("Not enough room on target drive !");
        EXPECT_FALSE(zip.AddFiles(list, false, false, true, false, false, false, ""));
        EXPECT_EQ(zip.Count(), 3u);
    }
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_TRUE(Leftovers().empty());
    {
        // A smaller one fits where the old one was: copied in place.
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        ASSERT_TRUE(zip.RemoveEntry(0));
    }
    platform::UnregisterFileProvider(disk);
    EXPECT_EQ(PythonMembers(archive).size(), 2u);
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace addtest
