// Archive and entry comments: written in place with nothing left behind the
// end record, and stored in the character set their entry is read in.
#include <gtest/gtest.h>

#include "test_support/run_program.h"
#include "tool_fixtures.h"

namespace {

using testzip::Build;

class CommentTest : public tooltest::ToolTest {
protected:
    std::string OpenBuilt(const std::vector<testzip::Member>& members, const std::string& comment) {
        built_ = Build(members, comment);
        std::string path = dir_.Write("c.zip", built_.bytes);
        EXPECT_TRUE(zip_.Open(path));
        return path;
    }
    testzip::Built built_;
};

TEST_F(CommentTest, EntryCommentOfFiveCharactersIsStoredWithLengthFive) {
    std::string path = OpenBuilt(testzip::ThreeMembers(), "");
    zip_.SetEntryComment(1, "hello");
    EXPECT_TRUE(zip_.CentralDirty);
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();
    std::string after = dir_.Read("c.zip");
    const std::size_t header = built_.centralHeaders[1];
    EXPECT_EQ(static_cast<unsigned char>(after[header + 32]), 5);
    EXPECT_EQ(static_cast<unsigned char>(after[header + 33]), 0);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_NE(zip_.EntryComment(1), std::nullopt);
    EXPECT_EQ(*zip_.EntryComment(1), "hello");
    EXPECT_EQ(zip_.EntryComment(0), std::nullopt);
}

TEST_F(CommentTest, ShorterOrClearedCommentLeavesNothingBehindTheEndRecord) {
    for (const std::string text : {"short", ""}) {
        std::string path = OpenBuilt({{"A.TXT", "alpha"}}, std::string(500, 'L'));
        zip_.SetArchiveComment(text);
        ASSERT_TRUE(zip_.Flush());
        zip_.Close();
        std::string after = dir_.Read("c.zip");
        EXPECT_EQ(after.size(), built_.endOffset + 22 + text.size()) << text;
        EXPECT_EQ(after.substr(after.size() - text.size()), text);
        ASSERT_TRUE(zip_.Open(path));
        EXPECT_EQ(zip_.EndRecord.commentLength, text.size());
        EXPECT_EQ(zip_.ArchiveComment() == nullptr, text.empty());
        zip_.Close();
    }
}

TEST_F(CommentTest, ClearedEntryCommentShrinksTheDirectory) {
    auto members = testzip::ThreeMembers();
    members[0].comment = "an old comment";
    std::string path = OpenBuilt(members, "");
    zip_.SetEntryComment(0, "");
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();
    EXPECT_EQ(dir_.Read("c.zip").size(), built_.bytes.size() - members[0].comment.size());
    ASSERT_TRUE(zip_.Open(path));
    EXPECT_EQ(zip_.EntryComment(0), std::nullopt);
}

TEST_F(CommentTest, EntryCommentTextGoesInTheEntrysCharacterSet) {
    testzip::Member dos{"DOS.TXT", "d"}, unix{"unix.txt", "u"}, marked{"marked.txt", "m", 0x0800};
    unix.host = 3;
    OpenBuilt({dos, unix, marked}, "");
    struct Case {
        std::size_t index;
        std::string text, stored;
        bool readBack;  // an old reader's character set cannot show every text
    };
    const Case cases[] = {
        {0, "caf\xC3\xA9", "caf\x82", true},               // CP437 holds é
        {0, "\xE6\x97\xA5", "\xE6\x97\xA5", false},         // it does not hold 日: kept as UTF-8
        {1, "caf\xC3\xA9", "caf\xC3\xA9", true},           // read as UTF-8 when made on Unix
        {2, "caf\xC3\xA9", "caf\xC3\xA9", true},           // marked UTF-8
    };
    for (const auto& c : cases) {
        zip_.SetEntryCommentText(c.index, c.text);
        ASSERT_NE(zip_.EntryComment(c.index), std::nullopt);
        EXPECT_EQ(*zip_.EntryComment(c.index), c.stored) << c.index;
        if (c.readBack) {
            EXPECT_EQ(zip_.EntryCommentText(c.index), c.text) << c.index;
        }
    }
}

TEST_F(CommentTest, LongCommentsAreCutAtTheFieldLimitOnACharacterBoundary) {
    OpenBuilt({{"A.TXT", "alpha"}}, "");
    // 65,534 ASCII bytes, then a two-byte character that would end one byte past the limit.
    const std::string ascii(65534, 'a');
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {ascii + "\xC3\xA9" + "tail", 65534},        // UTF-8: the character does not fit, so it goes whole
        {ascii + "b" + "\xC3\xA9", 65535},           // the limit falls before the character
        {ascii + "\x82\x82\x82", 65535},            // not UTF-8: every byte is a character
    };
    for (const auto& c : cases) {
        zip_.SetArchiveComment(c.text);
        ASSERT_NE(zip_.ArchiveComment(), nullptr);
        EXPECT_EQ(zip_.ArchiveComment()->size(), c.kept);
        EXPECT_EQ(zip_.EndRecord.commentLength, c.kept);
        EXPECT_EQ(*zip_.ArchiveComment(), c.text.substr(0, c.kept));
        zip_.SetEntryComment(0, c.text);
        EXPECT_EQ(zip_.Catalogue[0].Central.commentLength, c.kept);
    }
    ASSERT_TRUE(zip_.Flush());
    zip_.Close();
    EXPECT_EQ(test_support::RunProgram({"unzip", "-tq", dir_.Path() + "/c.zip"}).exitCode, 0);
}

}  // namespace
