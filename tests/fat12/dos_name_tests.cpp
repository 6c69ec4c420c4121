#include <gtest/gtest.h>

#include "platform/fat12/dos_name.h"

using namespace platform::fat12;

namespace {

std::string field(const DirName& n) { return std::string(n.begin(), n.end()); }

TEST(DosName, ValidNamesTakeTheirDirectoryForm) {
    const struct {
        const char* in;
        const char* dir;
        const char* shown;
    } cases[] = {
        {"name.zip", "NAME    ZIP", "NAME.ZIP"},
        {"A", "A          ", "A"},
        {"12345678.123", "12345678123", "12345678.123"},
        {"pkback#.001", "PKBACK# 001", "PKBACK#.001"},
        {"~$a-b_c.{x}", "~$A-B_C {X}", "~$A-B_C.{X}"},
    };
    for (const auto& c : cases) {
        const auto n = makeDirName(c.in);
        ASSERT_TRUE(n) << c.in;
        EXPECT_EQ(field(*n), c.dir) << c.in;
        EXPECT_EQ(displayName(*n), c.shown) << c.in;
    }
}

TEST(DosName, InvalidNamesAreRefused) {
    for (const char* bad : {"", ".", "..", ".ZIP", "NAME.", "123456789", "NAME.ABCD", "A.B.C", "MY FILE",
                            "A*", "A?", "A/B", "A\\B", "A:B", "A+B", "A,B", "A;B", "A=B", "A[B", "A|B",
                            "A\"B", "A<B", "A\tB"})
        EXPECT_FALSE(makeDirName(bad)) << bad;
}

TEST(DosName, HostNamesAreCutToTheirShortForm) {
    const struct {
        const char* host;
        const char* shown;  // nullptr: no name is left
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {"readme.txt", "README.TXT"},
        {"copyright", "COPYRIGH"},
        {"notes.tar.gz", "NOTES.GZ"},
        {"Makefile.inc.in", "MAKEFILE.IN"},
        {"index.html", "INDEX.HTM"},
        {".bashrc", "BASHRC"},
        {"my file.txt", "MYFILE.TXT"},
        {"a+b,c;d=e[f].txt", "A_B_C_D_.TXT"},
        {"caf\xc3\xa9.txt", "CAF_.TXT"},
        {"\xe6\x97\xa5\xe6\x9c\xac.doc", "__.DOC"},
        {"trailing.", "TRAILING"},
        {"...", nullptr},
        {"  ", nullptr},
        {".", nullptr},
    };
    for (const auto& c : cases) {
        const auto n = shortDirName(c.host);
        if (!c.shown) {
            EXPECT_FALSE(n) << c.host;
            continue;
        }
        ASSERT_TRUE(n) << c.host;
        EXPECT_EQ(displayName(*n), c.shown) << c.host;
    }
}

TEST(DosName, LabelsKeepInnerBlanks) {
    const auto l = makeLabelName("pkback# 001");
    ASSERT_TRUE(l);
    EXPECT_EQ(field(*l), "PKBACK# 001");
    EXPECT_EQ(labelText(*l), "PKBACK# 001");
    EXPECT_EQ(labelText(*makeLabelName("DATA")), "DATA");
    for (const char* bad : {"", " LEAD", "TWELVE CHARS", "A*B", "A.B", "A\\B"})
        EXPECT_FALSE(makeLabelName(bad)) << bad;
}

TEST(DosName, PatternsMatchDosStyle) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "ANY.TXT", true},     {"*.*", "NOEXT", true},      {"*.ZIP", "A.ZIP", true},
        {"*.ZIP", "A.ZIX", false},    {"A?C.*", "ABC.D", true},    {"A?C.*", "ABCD.E", false},
        {"*", "NOEXT", true},         {"*", "HAS.EXT", false},     {"name.zip", "NAME.ZIP", true},
        {"NA*.Z*", "NAME.ZIP", true}, {"??.*", "A.B", true},
    };
    for (const auto& c : cases) {
        const auto p = makePattern(c.pattern);
        ASSERT_TRUE(p) << c.pattern;
        EXPECT_EQ(matchesPattern(*makeDirName(c.name), *p), c.matches) << c.pattern << " vs " << c.name;
    }
    EXPECT_FALSE(makePattern("TOOLONGNAME.*"));
}

}  // namespace
