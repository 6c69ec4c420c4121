// Rewrites of an archive whose kept data cannot be read (a record that runs
// past the end of the file, an offset that leads to no local header): each
// one names the entry and why, once, and leaves the archive byte for byte and
// the catalogue as they were, also after the archive is closed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/file_faults.h"
#include "tool_fixtures.h"

namespace {

using testzip::Build;
using testzip::Member;

class KeptDataTest : public tooltest::ToolTest {
protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < zip_.Count(); ++i) names.push_back(zip_.EntryName(i));
        return names;
    }
};

TEST_F(KeptDataTest, EveryRewriteNamesTheDamagedEntryAndLeavesTheArchiveAsItWas) {
    // b.txt is sound; a.txt is what each rewrite must carry over.
    const std::vector<Member> members = {{"b.txt", std::string(50, 'b')}, {"a.txt", std::string(50, 'a')}};
    // A Zip64 field cut short leaves a.txt's size at the marker: its record
    // would run four gigabytes past the end of the file.
    std::vector<Member> cutField = members;
    cutField[1].extra = std::string("\x01\x00\x00\x00", 4);
    auto pastTheEnd = Build(cutField);
    testzip::PutLe32(pastTheEnd.bytes, pastTheEnd.centralHeaders[1] + 20, 0xFFFFFFFFu);
    // a.txt's offset points into b.txt's data.
    auto noHeader = Build(members);
    testzip::PutLe32(noHeader.bytes, noHeader.centralHeaders[1] + 42, 40);

    const std::string source = dir_.Write("single.zip", Build({{"b.txt", "edited"}}).bytes);
    const std::string added = dir_.Write("c.txt", "new");
    const std::vector<std::string> both = {"b.txt", "a.txt"};
    struct Operation {
        const char* what;
        std::function<bool(engine::TZipFile&)> run;
        std::vector<std::string> catalogue;  // afterwards: a deletion is the catalogue's at once
    };
    const Operation operations[] = {
        {"sort", [](engine::TZipFile& zip) { return zip.Sort(); }, both},
        {"delete",
         [](engine::TZipFile& zip) {
             zip.DeleteEntry(0);
             return zip.Flush();
         },
         {"a.txt"}},
        {"add",
         [&](engine::TZipFile& zip) {
             engine::FileList list{{added, 0}};
             return zip.AddFiles(list, false, false, true, false, false, false, "");
         },
         both},
        {"write-back", [&](engine::TZipFile& zip) { return zip.ReplaceEntry(0, source); }, both},
        {"recompress", [](engine::TZipFile& zip) { return zip.Recompress("", "", 6); }, both},
    };
    struct Damage {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Damage damages[] = {
        {"a record past the end", pastTheEnd.bytes,
         "Damaged entry : a.txt\r\n\r\nThe archive ends inside the data of this entry !"},
        {"no local header", noHeader.bytes,
         "Damaged entry : a.txt\r\n\r\nNo local header where the central directory puts this entry !"},
    };
    for (const auto& damage : damages) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::string(operation.what) + ", " + damage.what);
            const std::string path = dir_.Write("kept.zip", damage.bytes);
            ASSERT_TRUE(zip_.Open(path));
            user_.ExpectBox(damage.message);
            EXPECT_FALSE(operation.run(zip_));
            EXPECT_EQ(Names(), operation.catalogue);
            zip_.Close();  // nothing is tried a second time
            EXPECT_EQ(dir_.Read("kept.zip"), damage.bytes);
            EXPECT_EQ(LeftoverTempFiles(), 0);
        }
    }
}

// A change of a comment copies the data in front of the directory as it is;
// a read that fails there names the entry whose data it was.
TEST_F(KeptDataTest, AReadErrorBeforeTheDirectoryNamesTheEntryOfTheData) {
    const std::string bytes = Build({{"A.TXT", std::string(40000, 'a')}, {"B.TXT", std::string(40000, 'b')}}).bytes;
    // The copy reads 32,000 bytes at a time: the first and the third read
    // start in the data of A.TXT and B.TXT.
    const struct {
        int failingRead;
        const char* entry;
    } cases[] = {{1, "A.TXT"}, {3, "B.TXT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingRead);
        const std::string path = dir_.Write("comment.zip", bytes);
        ASSERT_TRUE(zip_.Open(path));
        zip_.SetArchiveComment("a new comment");
        user_.ExpectBox(std::string("Damaged entry : ") + c.entry + "\r\n\r\nRead error : Input/output error !");
        {
            platform::faults::ScopedFaults faults;
            platform::faults::FailReadAt(c.failingRead);
            EXPECT_FALSE(zip_.Flush());
        }
        zip_.Close();
        EXPECT_EQ(dir_.Read("comment.zip"), bytes);
        EXPECT_EQ(LeftoverTempFiles(), 0);
    }
}

}  // namespace
