#include <gtest/gtest.h>

#include "platform/fat12/diskette_path.h"

using namespace platform::fat12;

namespace {

TEST(DiskettePath, ParsesDriveAndEightThreePath) {
    const struct {
        const char* in;
        char drive;
        const char* path;
    } cases[] = {
        {"a:NAME.ZIP", 'A', "NAME.ZIP"},
        {"A:\\DIR\\NAME.ZIP", 'A', "DIR\\NAME.ZIP"},
        {"b:/dir/sub/name.zip", 'B', "DIR\\SUB\\NAME.ZIP"},
        {"a:", 'A', ""},
        {"A:\\", 'A', ""},
        {"a:\\DIR\\", 'A', "DIR"},
    };
    for (const auto& c : cases) {
        const auto p = parseDiskettePath(c.in);
        ASSERT_TRUE(p) << c.in;
        EXPECT_EQ(p->drive, c.drive) << c.in;
        EXPECT_EQ(p->path, c.path) << c.in;
    }
}

TEST(DiskettePath, RefusesWhatIsNoDiskettePath) {
    for (const char* bad : {"", "NAME.ZIP", "/tmp/x.zip", "1:NAME", "a:LONGFILENAME.ZIP", "a:..\\X", "a:.\\X",
                            "a:DIR\\\\NAME", "a:MY FILE.ZIP", "a:A*.ZIP"})
        EXPECT_FALSE(parseDiskettePath(bad)) << bad;
    EXPECT_TRUE(hasDriveLetter("z:x"));
    EXPECT_FALSE(hasDriveLetter("/a:"));
}

}  // namespace
