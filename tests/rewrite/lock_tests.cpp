// One archive changed from two places at once (two command lines, or a window
// and the command line): while one rewrite holds the archive's lock every
// other is refused, and a catalogue read before another program changed the
// archive is never written back over that change.
#include <gtest/gtest.h>
#include <sys/file.h>

#include "add_fixture.h"
#include "platform/file_lock.h"

namespace addtest {
namespace {

constexpr const char* kInUse = "Zip file is being changed by another program, try again later !";
constexpr const char* kChanged = "Zip file was changed by another program, open it again !";

struct Change {
    const char* what;
    std::function<bool(engine::TZipFile&)> run;
    bool readsTheArchiveAgain = false;  // works from the file as it is now
};

class LockTest : public AddFixture {
protected:
    std::string Three(const std::string& name) {
        return MakeArchive(name, {File("src/one.txt", TextOf(5000, 1)), File("src/two.txt", TextOf(6000, 2)),
                                  File("src/three.txt", TextOf(7000, 3))});
    }
    std::vector<Change> Changes() {
        const std::string added = File("more/added.txt", TextOf(3000, 4));
        const std::string edited = MakeArchive("edited.zip", {File("more/edited.txt", TextOf(2000, 5))});
        return {
            {"add",
             [added](engine::TZipFile& zip) {
                 engine::FileList list{{added, 0}};
                 return zip.AddFiles(list, false, false, true, false, false, false, "");
             }},
            {"delete",
             [](engine::TZipFile& zip) {
                 zip.DeleteEntry(0);
                 return zip.Compact();
             }},
            {"archive comment",
             [](engine::TZipFile& zip) {
                 zip.SetArchiveComment("new");
                 return zip.WriteCentralDirectory();
             }},
            {"entry comment",
             [](engine::TZipFile& zip) {
                 zip.SetEntryComment(1, "new");
                 return zip.WriteCentralDirectory();
             }},
            {"sort", [](engine::TZipFile& zip) { return zip.Sort(); }},
            {"recompress", [](engine::TZipFile& zip) { return zip.Recompress("", "", 1); }},
            {"rebuild", [](engine::TZipFile& zip) { return zip.Rebuild(); }, true},
            {"replace", [edited](engine::TZipFile& zip) { return zip.ReplaceEntry(0, edited); }},
        };
    }
};

TEST_F(LockTest, EveryRewriteIsRefusedWhileAnotherHoldsTheLock) {
    const std::string archive = Three("held.zip");
    const std::string before = ReadBytes(archive);
    platform::FileLock other;
    ASSERT_EQ(other.TryLock(archive), platform::FileLock::Result::Locked);
    for (const auto& change : Changes()) {
        SCOPED_TRACE(change.what);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        user_->ExpectBox(kInUse);
        EXPECT_FALSE(change.run(zip));
        zip.NeedsRewrite = zip.CentralDirty = false;
        zip.Close();
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
    other.Release();
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    EXPECT_TRUE(zip.Sort());
}

TEST_F(LockTest, ACatalogueReadBeforeAnotherChangeIsNotWrittenBack) {
    const std::string extra = File("more/late.txt", TextOf(3000, 6));
    for (const auto& change : Changes()) {
        SCOPED_TRACE(change.what);
        const std::string archive = Three("stale.zip");
        engine::TZipFile first, second;
        ASSERT_TRUE(first.Open(archive));
        ASSERT_TRUE(second.Open(archive));
        engine::FileList list{{extra, 0}};
        ASSERT_TRUE(first.AddFiles(list, false, false, true, false, false, false, ""));
        const std::string changed = ReadBytes(archive);
        if (change.readsTheArchiveAgain) {
            EXPECT_TRUE(change.run(second));
            EXPECT_EQ(second.Count(), 4u);
            fs::remove(archive);
            continue;
        }
        user_->ExpectBox(kChanged);
        EXPECT_FALSE(change.run(second));
        second.NeedsRewrite = second.CentralDirty = false;
        second.Close();
        EXPECT_EQ(ReadBytes(archive), changed) << "the first change survives";
        // Opened again, the second sees the first's entry and may change the archive.
        ASSERT_TRUE(second.Open(archive));
        EXPECT_EQ(second.Count(), 4u);
        EXPECT_TRUE(change.run(second));
        second.Close();
        EXPECT_EQ(RunProgram({"unzip", "-tqq", archive}).status, 0);
        fs::remove(archive);
    }
}

TEST_F(LockTest, TheCommandLineRefusesWhileTheArchiveIsLocked) {
    const std::string archive = Three("cli.zip");
    const std::string before = ReadBytes(archive);
    const std::string added = File("more/cli.txt", TextOf(3000, 7));
    platform::FileLock window;
    ASSERT_EQ(window.TryLock(archive), platform::FileLock::Result::Locked);
    RunResult r = RunProgram({Cli(), "add", archive, added});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(kInUse), std::string::npos) << r.output;
    EXPECT_EQ(ReadBytes(archive), before);
    window.Release();
    r = RunProgram({Cli(), "add", archive, added});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(PythonMembers(archive).size(), 4u);
}

// The lock belongs to the file the name holds: a file renamed over the name
// is locked afresh, and a lock on the file that was replaced stands in no one's way.
TEST_F(LockTest, TheLockFollowsTheFileTheNameHolds) {
    const std::string archive = Three("follow.zip");
    platform::FileLock a, b;
    ASSERT_EQ(a.TryLock(archive), platform::FileLock::Result::Locked);
    EXPECT_EQ(b.TryLock(archive), platform::FileLock::Result::Held);
    const auto oldIdentity = a.Identity();
    const std::string replacement = Path("replacement.zip");
    WriteBytes(replacement, ReadBytes(archive) + "x");
    fs::rename(replacement, archive);
    ASSERT_EQ(b.TryLock(archive), platform::FileLock::Result::Locked);
    EXPECT_NE(b.Identity(), oldIdentity);
    EXPECT_EQ(b.Identity(), platform::IdentityOfPath(archive));
    EXPECT_EQ(b.TryLock(Path("missing.zip")), platform::FileLock::Result::NoLock);
}

}  // namespace
}  // namespace addtest
