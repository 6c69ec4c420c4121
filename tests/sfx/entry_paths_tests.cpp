// Where an entry name lands below the target folder, under both systems' rules.
#include <gtest/gtest.h>

#include "entry_paths.h"

namespace {

using sfx::NameRules;
using Path = sfx::RelativePath;

struct PathCase {
    const char* name;
    Path posix;
    Path windows;
};

class EntryPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(EntryPathTest, StaysBelowTheTarget) {
    const PathCase& c = GetParam();
    EXPECT_EQ(sfx::SafeRelativePath(c.name, NameRules::kPosix), c.posix) << c.name;
    EXPECT_EQ(sfx::SafeRelativePath(c.name, NameRules::kWindows), c.windows) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryPathTest,
    ::testing::Values(
        PathCase{"docs/sub/readme.txt", {"docs", "sub", "readme.txt"}, {"docs", "sub", "readme.txt"}},
        PathCase{"docs\\readme.txt", {"docs", "readme.txt"}, {"docs", "readme.txt"}},
        PathCase{"../../etc/passwd", {"etc", "passwd"}, {"etc", "passwd"}},
        PathCase{"dir/../../up.txt", {"dir", "up.txt"}, {"dir", "up.txt"}},
        PathCase{"/abs/x", {"abs", "x"}, {"abs", "x"}},
        PathCase{"C:\\Windows\\evil.dll", {"Windows", "evil.dll"}, {"Windows", "evil.dll"}},
        PathCase{"c:relative.txt", {"relative.txt"}, {"relative.txt"}},
        PathCase{"\\\\server\\share\\f", {"server", "share", "f"}, {"server", "share", "f"}},
        PathCase{"./a//b/.", {"a", "b"}, {"a", "b"}},
        PathCase{"..", {}, {}},
        PathCase{"C:\\", {}, {}},
        PathCase{"tab\there", {"tab_here"}, {"tab_here"}},
        // What only Windows needs: a trailing dot or blank vanishes there, so
        // ".. " would be ".."; a colon names a data stream; devices are no files.
        PathCase{".. /x", {".. ", "x"}, {"x"}},
        PathCase{"trail. ", {"trail. "}, {"trail"}},
        PathCase{"file:stream", {"file:stream"}, {"file_stream"}},
        PathCase{"what?<>|*\".txt", {"what?<>|*\".txt"}, {"what______.txt"}},
        PathCase{"con.txt", {"con.txt"}, {"_con.txt"}},
        PathCase{"sub/NUL", {"sub", "NUL"}, {"sub", "_NUL"}},
        PathCase{"AUX .log", {"AUX .log"}, {"_AUX .log"}},
        PathCase{"LPT9", {"LPT9"}, {"_LPT9"}},
        PathCase{"com0.txt", {"com0.txt"}, {"com0.txt"}},
        PathCase{"console.txt", {"console.txt"}, {"console.txt"}}));

TEST(EntryPathTest, JoinedWithTheSystemsSeparator) {
    const Path path = {"a", "b", "c.txt"};
    EXPECT_EQ(sfx::JoinedPath(path, NameRules::kPosix), "a/b/c.txt");
    EXPECT_EQ(sfx::JoinedPath(path, NameRules::kWindows), "a\\b\\c.txt");
}

}  // namespace
