// Rebuild: archives whose central directory is cut off, damaged or missing,
// self-extracting archives, entries with data descriptors, and the failures.
#include <gtest/gtest.h>

#include "engine/codec_bridge.h"
#include "platform/msgbox.h"
#include "tool_fixtures.h"

namespace {

using testzip::Build;
using testzip::Member;
using tooltest::StreamedRecord;

constexpr const char* kLostPrefix = "Not every entry could be recovered !";

class RebuildTest : public tooltest::ToolTest {};

TEST_F(RebuildTest, CentralDirectoryCutOffIsRecoveredAndWrittenAgain) {
    auto members = testzip::ThreeMembers();
    members[0].comment = "lost by the rebuild";
    auto built = Build(members);
    std::string path = dir_.Write("cut.zip", built.bytes.substr(0, built.centralOffset + 30));
    ASSERT_TRUE(zip_.RebuildFile(path));
    EXPECT_TRUE(Saw("Searching for first local header..."));
    EXPECT_TRUE(Saw("Rebuilding file..."));
    EXPECT_TRUE(Saw("Rewritting file..."));
    EXPECT_FALSE(Saw("Searching for EXE part...")) << "not a self-extracting name";
    zip_.Close();

    ASSERT_TRUE(zip_.Open(path));
    EXPECT_TRUE(zip_.CatalogueValid);
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(1), "DOCS\\READ.ME");
    EXPECT_EQ(zip_.EntryComment(0), std::nullopt) << "comments live only in the lost directory";
    EXPECT_TRUE(AllEntriesSound());
    // The data part is the same; the new directory follows it.
    std::string after = dir_.Read("cut.zip");
    EXPECT_EQ(after.substr(0, built.centralOffset), built.bytes.substr(0, built.centralOffset));
    EXPECT_EQ(zip_.EndRecord.centralDirectoryOffset, built.centralOffset);
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

// Local headers carry neither the system that made an entry nor its
// attributes: where the directory still tells them, the rebuild keeps them,
// and with them the reading of names that Unix tools store unmarked.
TEST_F(RebuildTest, HostSystemsModesAndNamesOfADirectoryThatStillTellsThemSurvive) {
    const std::string unmarked = "gr\xC3\xBC\xC3\x9F" "e.txt";  // UTF-8 without bit 11, as zip writes it on Unix
    std::vector<Member> members = {{unmarked, "data"}, {"dir/", ""}, {"dos.txt", "old"}};
    members[0].host = members[1].host = 3;
    members[0].external = 0100755u << 16;
    members[1].external = 040700u << 16 | 0x10;
    members[2].external = 0x21;
    std::string path = dir_.Write("unix.zip", Build(members).bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Rebuild());
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(0), unmarked);
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(zip_.Catalogue[i].Central.hostSystem, members[i].host) << members[i].name;
        EXPECT_EQ(zip_.Catalogue[i].Central.externalAttributes, members[i].external) << members[i].name;
        EXPECT_EQ(zip_.Catalogue[i].StoredName(), members[i].name);
    }
}

// Without a directory, an extra field that only Unix ports write marks an
// entry as made on Unix; it gets a plain mode, as its own is lost.
TEST_F(RebuildTest, LocalHeadersWithAUnixExtraFieldComeBackAsUnixEntries) {
    const std::string unmarked = "gr\xC3\xBC\xC3\x9F" "e.txt";
    std::string ux = "ux";
    testzip::Le16(ux, 11);
    ux += std::string("\x01\x04\xE8\x03\x00\x00\x04\xE8\x03\x00\x00", 11);  // uid and gid 1000
    std::vector<Member> members = {{unmarked, "data"}, {"dir/", ""}, {"plain.txt", "x"}};
    members[0].localExtra = members[1].localExtra = ux;
    auto built = Build(members);
    std::string path = dir_.Write("cut.zip", built.bytes.substr(0, built.centralOffset));
    ASSERT_TRUE(zip_.RebuildFile(path));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(0), unmarked);
    const std::uint32_t expected[] = {0100644u << 16, 040755u << 16 | 0x10, 0};
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(zip_.Catalogue[i].Central.hostSystem, i < 2 ? 3 : 0) << members[i].name;
        EXPECT_EQ(zip_.Catalogue[i].Central.externalAttributes, expected[i]) << members[i].name;
    }
    EXPECT_TRUE(AllEntriesSound());
}

TEST_F(RebuildTest, DamagedCentralHeaderOpensThenRebuilds) {
    auto built = Build(testzip::ThreeMembers());
    built.bytes[built.centralHeaders[2]] = 'X';
    std::string path = dir_.Write("damaged.zip", built.bytes);
    user_.ExpectBox("");  // the count message of the open
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_FALSE(zip_.CatalogueValid);
    ASSERT_TRUE(zip_.Rebuild());
    EXPECT_TRUE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 3u);
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_TRUE(zip_.CatalogueValid);
    EXPECT_EQ(zip_.Count(), 3u);
}

TEST_F(RebuildTest, SelfExtractingArchiveKeepsItsStub) {
    const std::string stub = "MZ stub of the self-extractor \x01\x02";
    auto built = Build({{"A.TXT", "alpha"}, {"B.TXT", "bravo"}}, "", stub);
    std::string path = dir_.Write("SETUP.EXE", built.bytes.substr(0, built.centralOffset));
    ASSERT_TRUE(zip_.RebuildFile(path));
    EXPECT_TRUE(Saw("Searching for EXE part..."));
    EXPECT_EQ(zip_.SfxLength, stub.size());
    zip_.Close();
    std::string after = dir_.Read("SETUP.EXE");
    EXPECT_EQ(after.substr(0, stub.size()), stub);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 2u);
    EXPECT_EQ(zip_.Catalogue[0].Central.localHeaderOffset, stub.size()) << "offsets count from the executable's start";
    EXPECT_TRUE(AllEntriesSound());
}

TEST_F(RebuildTest, DescriptorEntriesAreRecoveredWithTheirSizes) {
    std::string head = "0123456789";
    std::string tricky = head + tooltest::FakeDescriptor(static_cast<std::uint32_t>(head.size())) + "PK\x03\x04...";
    std::string bytes = StreamedRecord("one.txt", "streamed entry") + StreamedRecord("tricky.bin", tricky, false) +
                        StreamedRecord("three.txt", "third");
    std::string path = dir_.Write("streamed.zip", bytes);
    ASSERT_TRUE(zip_.RebuildFile(path));
    zip_.Close();
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntrySize(1), tricky.size());
    EXPECT_EQ(zip_.EntryName(2), "three.txt");
    EXPECT_TRUE(AllEntriesSound());
}

constexpr const char* kReplaceQuestion = "\r\n\r\nReplace the archive by the recovered entries ?";

// Entries lost behind damage are told; only a yes keeps what was recovered.
TEST_F(RebuildTest, LostEntriesAreReportedAndKeptOnlyWhenTheUserSaysSo) {
    auto built = Build({{"A.TXT", "alpha"}, {"B.TXT", "bravo"}, {"C.TXT", "charlie"}});
    const std::string cut = built.bytes.substr(0, 30 + 10 + 30 + 10 + 20);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        std::string path = dir_.Write("cut.zip", cut);
        user_.ExpectBox(std::string(kLostPrefix) +
                            "\r\n\r\n2 Files recovered, the data from offset 80 on could not be read !" +
                            kReplaceQuestion,
                        answer);
        EXPECT_EQ(zip_.RebuildFile(path), answer == IDYES);
        EXPECT_TRUE(zip_.RecoveredPartly);
        zip_.Close();
        if (answer == IDNO) {
            EXPECT_EQ(dir_.Read("cut.zip"), cut);
            continue;
        }
        ASSERT_TRUE(zip_.Open(path));
        EXPECT_EQ(zip_.Count(), 2u);
        EXPECT_TRUE(AllEntriesSound());
        zip_.Close();
    }
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

// What the end record and the directory list and the local records do not
// give back (the count, names, the places of the records) is told, and
// without a yes the archive and the catalogue stay as they were.
TEST_F(RebuildTest, DisagreementsWithTheDirectoryAreToldAndAsked) {
    // Sixteen central headers that all point at the one local record.
    auto one = Build({{"A.TXT", "alpha"}});
    std::string header = one.bytes.substr(one.centralOffset, one.endOffset - one.centralOffset);
    std::string overlapping = one.bytes.substr(0, one.centralOffset);
    for (int i = 0; i < 16; ++i) overlapping += header;
    std::string end = one.bytes.substr(one.endOffset);
    testzip::PutLe16(end, 8, 16);
    testzip::PutLe16(end, 10, 16);
    testzip::PutLe32(end, 12, static_cast<std::uint32_t>(16 * header.size()));
    overlapping += end;
    // Two archives one after the other: the end record is the second one's.
    const std::string twoArchives = Build({{"first.txt", "first"}}).bytes + Build({{"second.txt", "second"}}).bytes;
    // A directory that puts B.TXT where C.TXT's record is.
    auto three = Build({{"A.TXT", "alpha"}, {"B.TXT", "bravo"}, {"C.TXT", "charlie"}});
    std::string moved = three.bytes;
    testzip::PutLe32(moved, three.centralHeaders[1] + 42, static_cast<std::uint32_t>(2 * (30 + 5 + 5)));
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
        std::size_t listed;
        std::vector<std::string> recovered;
    };
    const Case cases[] = {
        {"overlapping entries", overlapping,
         std::string(kLostPrefix) + "\r\n\r\n1 Files recovered, the end record reports 16 Files in zip !", 16,
         {"A.TXT"}},
        {"two archives", twoArchives,
         std::string(kLostPrefix) +
             "\r\n\r\n1 Files recovered !\r\n\r\nListed in the central directory, not found : second.txt"
             "\r\n\r\nFound, not listed in the central directory : first.txt",
         1, {"first.txt"}},
        {"an offset that names another record", moved,
         std::string(kLostPrefix) +
             "\r\n\r\n3 Files recovered !\r\n\r\nListed in the central directory, not found : B.TXT"
             "\r\n\r\nFound, not listed in the central directory : B.TXT",
         3, {"A.TXT", "B.TXT", "C.TXT"}},
    };
    for (const auto& c : cases) {
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.what) + (answer == IDYES ? ", yes" : ", no"));
            std::string path = dir_.Write("counted.zip", c.bytes);
            ASSERT_TRUE(zip_.Open(path));
            user_.ExpectBox(c.message + kReplaceQuestion, answer);
            EXPECT_EQ(zip_.Rebuild(), answer == IDYES);
            EXPECT_TRUE(zip_.RecoveredPartly);
            if (answer == IDNO) {
                EXPECT_EQ(zip_.Count(), c.listed) << "the catalogue is the directory's still";
                zip_.Close();
                EXPECT_EQ(dir_.Read("counted.zip"), c.bytes);
                continue;
            }
            zip_.Close();
            ASSERT_TRUE(zip_.Open(path));
            std::vector<std::string> names;
            for (std::size_t i = 0; i < zip_.Count(); ++i) names.push_back(zip_.EntryName(i));
            EXPECT_EQ(names, c.recovered);
            EXPECT_TRUE(AllEntriesSound());
            zip_.Close();
        }
    }
}

// A sound archive, also one that holds a name twice, is rebuilt without a word;
// without a directory to hold them against, repeated names are told.
TEST_F(RebuildTest, RepeatedNamesAreToldOnlyWhenNoDirectoryListsThem) {
    auto twice = Build({{"A.TXT", "first"}, {"B.TXT", "bravo"}, {"A.TXT", "second"}});
    std::string path = dir_.Write("twice.zip", twice.bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Rebuild());
    EXPECT_FALSE(zip_.RecoveredPartly);
    EXPECT_EQ(zip_.Count(), 3u);
    zip_.Close();

    path = dir_.Write("cut.zip", twice.bytes.substr(0, twice.centralOffset));
    user_.ExpectBox(std::string(kLostPrefix) + "\r\n\r\n3 Files recovered !\r\n\r\nNames found more than once : A.TXT" +
                        kReplaceQuestion,
                    IDYES);
    ASSERT_TRUE(zip_.RebuildFile(path));
    EXPECT_TRUE(zip_.RecoveredPartly);
    EXPECT_EQ(zip_.Count(), 3u);
}

// Data full of lookalike descriptors (each followed by what passes for the next
// record) is checked without expanding the data once per lookalike.
TEST_F(RebuildTest, LookalikeDescriptorsDoNotMakeTheSearchExpandOncePerCandidate) {
    constexpr int kLookalikes = 2000;
    // Payload bytes with lookalikes claiming to end `offset` + their position.
    auto payloadWithLookalikes = [](std::size_t offset) {
        std::string payload;
        for (int i = 0; i < kLookalikes; ++i) {
            payload += tooltest::FakeDescriptor(static_cast<std::uint32_t>(offset + payload.size()));
            payload += "PK\x03\x04 data";
        }
        return payload;
    };
    const std::string stored = payloadWithLookalikes(0);
    // A deflate stream of one stored block: its five header bytes come first.
    const std::string plain = payloadWithLookalikes(5);
    std::string deflated = "\x01";
    testzip::Le16(deflated, static_cast<std::uint32_t>(plain.size()));
    testzip::Le16(deflated, static_cast<std::uint32_t>(~plain.size() & 0xFFFF));
    deflated += plain;
    std::string deflatedRecord = StreamedRecord("deflated.bin", deflated);
    testzip::PutLe16(deflatedRecord, 8, 8);  // method: deflated
    const std::size_t descriptorAt = 30 + 12 + deflated.size() + 4;
    testzip::PutLe32(deflatedRecord, descriptorAt, platform::Crc32(0, plain.data(), plain.size()));
    testzip::PutLe32(deflatedRecord, descriptorAt + 8, static_cast<std::uint32_t>(plain.size()));

    struct Case {
        const char* what;
        std::string record;
        std::uint32_t size;
    };
    const Case cases[] = {
        {"stored", StreamedRecord("stored.bin", stored), static_cast<std::uint32_t>(stored.size())},
        {"deflated", deflatedRecord, static_cast<std::uint32_t>(plain.size())},
    };
    engine::CodecEntryPoints saved = engine::Codecs();
    static int calls = 0;
    engine::Codecs().Extract = [](HWND hwnd, std::int32_t in, std::int32_t out, std::int32_t packed,
                                  std::int32_t unpacked, std::uint32_t* crc, std::uint16_t method, std::uint16_t flags,
                                  std::uint16_t reserved, const char* password) {
        ++calls;
        return engine::LinkedCodecs().Extract(hwnd, in, out, packed, unpacked, crc, method, flags, reserved, password);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir_.Write("lookalikes.zip", c.record + StreamedRecord("next.txt", "next"));
        calls = 0;
        ASSERT_TRUE(zip_.RebuildFile(path));
        EXPECT_LE(calls, 3) << "expansions for " << kLookalikes << " lookalikes";
        ASSERT_EQ(zip_.Count(), 2u);
        EXPECT_EQ(zip_.EntrySize(0), c.size);
        EXPECT_EQ(zip_.EntryName(1), "next.txt");
        EXPECT_TRUE(AllEntriesSound());
        zip_.Close();
    }
    engine::Codecs() = saved;
}

TEST_F(RebuildTest, FailuresLeaveTheFileAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::string noHeader = "nothing here looks like a record at all";
    std::string nothingSound = "junk" + Build({{"A.TXT", "alpha"}}).bytes.substr(0, 20);
    const Case cases[] = {
        {"no local header", noHeader, "No zip header found in file !"},
        {"no sound record", nothingSound,
         std::string(kLostPrefix) +
             "\r\n\r\n0 Files recovered, the data from offset 4 on could not be read !\r\n\r\nThe file is left as it was."},
    };
    for (const auto& c : cases) {
        std::string path = dir_.Write("bad.zip", c.bytes);
        user_.ExpectBox(c.message);
        EXPECT_FALSE(zip_.RebuildFile(path)) << c.what;
        EXPECT_EQ(zip_.Count(), 0u) << c.what;
        zip_.Close();
        EXPECT_EQ(dir_.Read("bad.zip"), c.bytes) << c.what;
        ASSERT_FALSE(user_.Boxes().empty());
        EXPECT_EQ(user_.Boxes().back().caption, "Dromik Ver 1.2");
        EXPECT_EQ(user_.Boxes().back().icon, MB_ICONSTOP);
    }
}

TEST_F(RebuildTest, SpannedArchiveIsRefused) {
    auto built = Build({{"A.TXT", "alpha"}}, "", "", 2, 2);
    std::string path = dir_.Write("span.zip", built.bytes);
    zip_.Open(path);
    zip_.Spanned = true;
    EXPECT_FALSE(zip_.Rebuild());
    EXPECT_EQ(dir_.Read("span.zip"), built.bytes);
}

}  // namespace
