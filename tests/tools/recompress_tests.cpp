// Recompression: levels and passwords, stored fall-back, carried-over
// directories, stubs, local fields that differ from the central ones, and
// failures at every write leaving the archive and the catalogue as they were.
#include <gtest/gtest.h>

#include "platform/file_faults.h"
#include "tool_fixtures.h"

namespace {

using testzip::Build;
using testzip::Member;

std::string Text(std::size_t size) {
    std::string s;
    while (s.size() < size) s += "the same line of text, again and again\r\n";
    s.resize(size);
    return s;
}

std::string Noise(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::vector<Member> Mixed() {
    Member dir{"DOCS/", ""};
    dir.external = 0x10;
    return {{"TEXT.TXT", Text(20000)}, {"NOISE.BIN", Noise(3000)}, dir, {"DOCS/SMALL.TXT", "abc"}};
}

class RecompressTest : public tooltest::ToolTest {
protected:
    std::string OpenMixed(const std::string& name = "r.zip", const std::string& stub = "") {
        built_ = Build(Mixed(), "archive comment", stub);
        std::string path = dir_.Write(name, built_.bytes);
        EXPECT_TRUE(zip_.Open(path));
        return path;
    }
    // Every central header as bytes, to see that a failure changed none.
    std::string CatalogueBytes() const {
        std::string all;
        for (const auto& e : zip_.Catalogue) {
            auto b = engine::SerializeCentralHeader(e.Central);
            all.append(b.begin(), b.end());
        }
        return all;
    }
    testzip::Built built_;
};

TEST_F(RecompressTest, LevelOneDeflatesWithFlagsSixOrStores) {
    std::string path = OpenMixed();
    ASSERT_TRUE(zip_.Recompress("", "", 1));
    for (const char* s : {"Expanding : TEXT.TXT", "Deflating : NOISE.BIN", "Recompressing : DOCS\\SMALL.TXT",
                          "Updating local headers..."})
        EXPECT_TRUE(Saw(s)) << s;
    zip_.Close();

    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 4u);
    const auto& text = zip_.Catalogue[0].Central;
    EXPECT_EQ(text.method, 8);
    EXPECT_EQ(text.flags, 6);
    EXPECT_LT(text.compressedSize, 20000u);
    const auto& noise = zip_.Catalogue[1].Central;
    EXPECT_EQ(noise.method, 0) << "incompressible data is stored";
    EXPECT_EQ(noise.flags, 0);
    EXPECT_EQ(noise.compressedSize, 3000u);
    EXPECT_EQ(zip_.Catalogue[2].Central.method, 0) << "a directory is carried over";
    EXPECT_EQ(zip_.Catalogue[0].Central.crc32, platform::Crc32(0, Mixed()[0].data.data(), 20000));
    ASSERT_NE(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(*zip_.ArchiveComment(), "archive comment");
    EXPECT_TRUE(AllEntriesSound());
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RecompressTest, NewPasswordEncryptsEveryEntryAndWrongOldPasswordChangesNothing) {
    std::string path = OpenMixed();
    ASSERT_TRUE(zip_.Recompress("", "secret", 9));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.Catalogue[0].Central.flags, 1 | 2);
    EXPECT_EQ(zip_.Catalogue[1].Central.flags, 1);
    EXPECT_EQ(zip_.Catalogue[1].Central.compressedSize, 3000u + 12) << "stored, with the encryption header";
    EXPECT_EQ(zip_.Catalogue[3].Central.flags & 1, 1);
    EXPECT_TRUE(AllEntriesSound("secret"));

    const std::string before = dir_.Read("r.zip");
    const std::string catalogue = CatalogueBytes();
    user_.ExpectBox("CRC error !\r\n\r\nTEXT.TXT");
    EXPECT_FALSE(zip_.Recompress("wrong", "", 6));
    EXPECT_EQ(dir_.Read("r.zip"), before);
    EXPECT_EQ(CatalogueBytes(), catalogue) << "no half-processed values stay in the catalogue";
    zip_.Close();
    EXPECT_EQ(dir_.Read("r.zip"), before) << "closing writes nothing";
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RecompressTest, AFailedWriteAnywhereLeavesArchiveAndCatalogueUnchanged) {
    std::string path = OpenMixed();
    const std::string before = dir_.Read("r.zip");
    const std::string catalogue = CatalogueBytes();
    platform::ScriptedResponder lenient([](const std::string&) {});  // the failing step decides the messages
    bool succeeded = false;
    for (int n = 1; n < 200 && !succeeded; ++n) {
        lenient.Clear();
        platform::faults::ScopedFaults faults;
        platform::faults::ShortWriteAt(n, 0);
        succeeded = zip_.Recompress("", "pw", 3);
        platform::faults::Reset();
        if (succeeded) break;
        ASSERT_FALSE(lenient.Boxes().empty()) << "write " << n << " failed silently";
        EXPECT_EQ(dir_.Read("r.zip"), before) << "write " << n;
        EXPECT_EQ(CatalogueBytes(), catalogue) << "write " << n;
        // A failed final copy names the file that holds the new archive, and keeps it.
        const std::string& last = lenient.Boxes().back().text;
        const std::string named = "Error copying to target !\r\nfile is in : \"";
        if (last.rfind(named, 0) == 0) {
            std::string kept = last.substr(named.size(), last.size() - named.size() - 1);
            EXPECT_TRUE(platform::DeleteFile(kept)) << kept;
        }
        EXPECT_EQ(LeftoverTempFiles(), 0) << "write " << n << ": " << last;
    }
    ASSERT_TRUE(succeeded) << "the recompression never got through";
    EXPECT_TRUE(AllEntriesSound("pw"));
}

TEST_F(RecompressTest, UnreadableDataIsReportedAsTheEntrysDamage) {
    std::string path = OpenMixed();
    const std::string before = dir_.Read("r.zip");
    // The reads of the first entry: its local header, its name, then its data.
    for (int failingRead : {2, 3}) {
        platform::faults::ScopedFaults faults;
        platform::faults::FailReadAt(failingRead);
        user_.ExpectBox("Damaged entry : TEXT.TXT\r\n\r\nRead error : Input/output error !");
        EXPECT_FALSE(zip_.Recompress("", "", 6)) << failingRead;
    }
    EXPECT_EQ(dir_.Read("r.zip"), before);
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(RecompressTest, SelfExtractingArchiveKeepsItsStub) {
    const std::string stub = "MZ the executable part";
    std::string path = OpenMixed("SETUP.EXE", stub);
    ASSERT_TRUE(zip_.Recompress("", "", 6));
    zip_.Close();
    EXPECT_EQ(dir_.Read("SETUP.EXE").substr(0, stub.size()), stub);
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.Catalogue[0].Central.localHeaderOffset, stub.size());
    EXPECT_TRUE(AllEntriesSound());
}

TEST_F(RecompressTest, LocalFieldsThatDifferFromTheCentralOnesStayConsistent) {
    // The central header has an extra field the local one lacks, and the name
    // is marked UTF-8.
    Member m{"caf\xC3\xA9.txt", Text(5000), 0x0800};
    m.extra = std::string("UT\x05\x00\x01\x10\x20\x30\x40", 9);
    std::string path = dir_.Write("x.zip", Build({m}).bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Recompress("", "", 9));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.EntryName(0), "caf\xC3\xA9.txt");
    EXPECT_EQ(zip_.Catalogue[0].Central.flags & 0x0800, 0x0800);
    EXPECT_EQ(zip_.Catalogue[0].Extra(), m.extra) << "the central extra field is kept";
    std::string bytes = dir_.Read("x.zip");
    EXPECT_EQ(bytes[28], 0) << "the local header describes the local extra field it precedes";
    EXPECT_TRUE(AllEntriesSound());
}

TEST_F(RecompressTest, EntriesWithDataDescriptorsAfterARebuild) {
    std::string streamed = tooltest::StreamedRecord("one.txt", Text(4000)) + tooltest::StreamedRecord("two.txt", "2");
    std::string path = dir_.Write("s.zip", streamed);
    ASSERT_TRUE(zip_.RebuildFile(path));
    ASSERT_TRUE(zip_.Recompress("", "", 6));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.Catalogue[0].Central.flags & 0x0008, 0) << "no descriptor follows any more";
    EXPECT_EQ(zip_.Catalogue[0].Central.method, 8);
    EXPECT_TRUE(AllEntriesSound());
}

TEST_F(RecompressTest, RefusedWithoutEntriesOrOnASpannedSet) {
    std::string empty = dir_.Write("e.zip", Build({}).bytes);
    ASSERT_TRUE(zip_.Open(empty));
    EXPECT_FALSE(zip_.Recompress("", "", 6));
    auto spanned = Build({{"A", "a"}}, "", "", 1, 1);
    ASSERT_TRUE(zip_.Open(dir_.Write("span.zip", spanned.bytes)));
    EXPECT_FALSE(zip_.Recompress("", "", 6));
    EXPECT_EQ(dir_.Read("span.zip"), spanned.bytes);
}

}  // namespace
