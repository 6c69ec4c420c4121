// Sort: the order of names and the rewrite that follows it.
#include <gtest/gtest.h>

#include "tool_fixtures.h"

namespace {

using engine::TZipFile;
using testzip::Build;

TEST(SortOrder, LowerCasedBytesShorterFirst) {
    struct Case {
        std::string a, b;
        bool before;
    };
    const Case cases[] = {
        {"a.txt", "B.TXT", true},  {"B.TXT", "a.txt", false}, {"ABC", "abc", false}, {"abc", "ABC", false},
        {"DOC", "DOCS\\A", true},  {"DOCS\\A", "DOC", false}, {"Z", "\xC3\xA9", true},  // bytes above 0x7F last
        {"A_B", "AB", true},  // '_' (0x5F) sorts below lower-case 'b', not above upper-case 'B'
    };
    for (const auto& c : cases) EXPECT_EQ(TZipFile::SortsBefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}

class SortTest : public tooltest::ToolTest {};

TEST_F(SortTest, RewritesTheDataInNameOrder) {
    auto built = Build({{"B.TXT", "bbbb"}, {"a.txt", "a"}, {"C.TXT", "cc"}}, "kept comment");
    std::string path = dir_.Write("sort.zip", built.bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Sort());
    EXPECT_TRUE(Saw("Sorting files..."));
    EXPECT_TRUE(Saw("Rewritting file..."));
    zip_.Close();

    ASSERT_TRUE(zip_.Open(path));
    ASSERT_EQ(zip_.Count(), 3u);
    EXPECT_EQ(zip_.EntryName(0), "a.txt");
    EXPECT_EQ(zip_.EntryName(1), "B.TXT");
    EXPECT_EQ(zip_.EntryName(2), "C.TXT");
    EXPECT_EQ(zip_.Catalogue[0].Central.localHeaderOffset, 0u) << "the data moved too";
    EXPECT_LT(zip_.Catalogue[1].Central.localHeaderOffset, zip_.Catalogue[2].Central.localHeaderOffset);
    ASSERT_NE(zip_.ArchiveComment(), nullptr);
    EXPECT_EQ(*zip_.ArchiveComment(), "kept comment");
    EXPECT_TRUE(AllEntriesSound());
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(SortTest, EqualNamesKeepTheirOrder) {
    testzip::Member first{"readme", "first"}, second{"README", "second"}, third{"Readme", "third"};
    std::string path = dir_.Write("same.zip", Build({first, second, third}).bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Sort());
    EXPECT_EQ(zip_.EntryName(0), "readme");
    EXPECT_EQ(zip_.EntryName(1), "README");
    EXPECT_EQ(zip_.EntryName(2), "Readme");
}

TEST_F(SortTest, SpannedArchiveIsRefused) {
    auto built = Build({{"B", "b"}, {"A", "a"}}, "", "", 1, 1);
    std::string path = dir_.Write("span.zip", built.bytes);
    ASSERT_TRUE(zip_.Open(path));
    ASSERT_TRUE(zip_.Spanned);
    EXPECT_FALSE(zip_.Sort());
    EXPECT_EQ(zip_.EntryName(0), "B");
}

}  // namespace
