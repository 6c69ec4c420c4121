// The room a rewrite needs: the new archive is written beside the old one, so
// both must fit at once. Without that room a rewrite is refused before it
// starts, and the archive is never overwritten in place on the host's disks.
#include <gtest/gtest.h>

#include "add_fixture.h"

namespace addtest {
namespace {

class RoomTest : public AddFixture {};

TEST_F(RoomTest, WithoutRoomForBothCopiesTheRewriteIsRefused) {
    struct Case {
        const char* what;
        std::function<bool(engine::TZipFile&)> run;
    };
    const std::string added = File("more/added.txt", TextOf(3000, 4));
    const Case cases[] = {
        {"delete",
         [](engine::TZipFile& zip) {
             zip.DeleteEntry(0);
             return zip.Compact();
         }},
        {"add",
         [&](engine::TZipFile& zip) {
             engine::FileList list{{added, 0}};
             return zip.AddFiles(list, false, false, true, false, false, false, "");
         }},
        {"comment",
         [](engine::TZipFile& zip) {
             zip.SetArchiveComment("new");
             return zip.WriteCentralDirectory();
         }},
        {"sort", [](engine::TZipFile& zip) { return zip.Sort(); }},
    };
    const std::string archive = MakeArchive(
        "full.zip", {File("src/a.bin", NoiseOf(60000, 1)), File("src/b.bin", NoiseOf(50000, 2)),
                     File("src/c.bin", NoiseOf(40000, 3))});
    const std::string before = ReadBytes(archive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        // Enough for the new archive where the old one is, not beside it.
        platform::faults::LimitFreeSpace(before.size() / 2);
        user_->ExpectBox("Not enough room on target drive !");
        EXPECT_FALSE(c.run(zip));
        platform::faults::Reset();
        zip.NeedsRewrite = zip.CentralDirty = false;
        zip.Close();
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace addtest
