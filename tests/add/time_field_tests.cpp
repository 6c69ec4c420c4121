// The exact times of added entries: the extended timestamp field in both
// headers, the time restored by extraction in another zone, update and
// freshen across zones, and the rewrites that keep the field.
#include <gtest/gtest.h>
#include <utime.h>

#include <functional>

#include "add_fixture.h"
#include "engine/entry_times.h"
#include "engine/extract_list.h"
#include "test_support/time_zone.h"

namespace addtest {
namespace {

using test_support::ZoneGuard;

constexpr std::time_t kModified = 1700000001;  // odd seconds, which a DOS stamp cannot hold
constexpr std::time_t kAccessed = 1700000777;

std::uint16_t Le16At(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The extra field of the local header at `offset`.
std::string LocalExtraAt(const std::string& archive, std::uint64_t offset) {
    const std::string bytes = ReadBytes(archive);
    const std::size_t nameLength = Le16At(bytes, offset + 26), extraLength = Le16At(bytes, offset + 28);
    return bytes.substr(offset + 30 + nameLength, extraLength);
}

class TimeFieldTest : public AddFixture {
protected:
    std::string TimedFile(const std::string& name, const std::string& bytes, std::time_t modified = kModified) {
        const std::string path = File(name, bytes);
        SetTimes(path, modified, kAccessed);
        return path;
    }
    static void SetTimes(const std::string& path, std::time_t modified, std::time_t accessed) {
        utimbuf times{accessed, modified};
        ::utime(path.c_str(), &times);
    }
    // Adds `paths` with their paths, as tarvo-cli does (host Unix).
    bool Add(engine::TZipFile& zip, std::vector<std::string> paths, bool freshen = false, bool update = false) {
        engine::FileList list;
        for (auto& p : paths) list.push_back({p, 0});
        return zip.AddFiles(list, false, freshen, !freshen && !update, true, update, false, "");
    }
    std::string NewArchive(const std::string& name, const std::vector<std::string>& paths) {
        engine::TZipFile zip;
        const std::string archive = Path(name);
        EXPECT_TRUE(zip.CreateNew(archive));
        zip.SetOsType(3);
        EXPECT_TRUE(Add(zip, paths));
        zip.Close();
        return archive;
    }
};

TEST_F(TimeFieldTest, BothHeadersCarryTheExactTimes) {
    const std::string text = TimedFile("text.txt", TextOf(20000));
    const std::string empty = TimedFile("empty.txt", "");
    fs::create_directories(Path("dir"));
    SetTimes(Path("dir"), kModified + 2, kAccessed);
    const std::string archive = NewArchive("t.zip", {text, empty, Path("dir")});
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    ASSERT_EQ(zip.Count(), 3u);
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        SCOPED_TRACE(zip.EntryName(i));
        const engine::TZipEntry& e = zip.Catalogue[i];
        const std::time_t modified = i == 2 ? kModified + 2 : kModified;
        EXPECT_EQ(e.Extra(), engine::CentralTimestampBlock(modified));
        EXPECT_EQ(LocalExtraAt(archive, e.Central.localHeaderOffset), engine::LocalTimestampBlock(modified, kAccessed));
        // The DOS stamp is there for every other reader, in the zone of the add.
        EXPECT_EQ(platform::DosDateTime({e.Central.date, e.Central.time}), platform::UnixToDos(modified));
    }
    EXPECT_EQ(PythonMembers(archive).size(), 3u);
}

// Added in one zone, extracted in another: the file's time to the second.
TEST_F(TimeFieldTest, ExtractionInAnotherZoneRestoresTheExactTime) {
    std::string archive;
    {
        ZoneGuard utc("UTC");
        fs::create_directories(Path("src/sub"));
        TimedFile("src/sub/a.txt", TextOf(3000));
        TimedFile("src/b.bin", NoiseOf(100), kModified + 10);
        SetTimes(Path("src/sub"), kModified + 20, kAccessed);
        archive = NewArchive("z.zip", {Path("src/sub/a.txt"), Path("src/b.bin"), Path("src/sub")});
    }
    ZoneGuard tokyo("Asia/Tokyo");
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    const std::string root = engine::ExtractRoot(Path("out"));
    engine::ExtractWorkList work;
    for (std::size_t i = 0; i < zip.Count(); ++i) work.push_back(engine::ExtractItemBelow(root, zip.EntryName(i), i));
    std::string password;
    ASSERT_TRUE(zip.ExtractList(nullptr, work, password, 255, false));
    // Stored with their paths, without the leading "/".
    const std::string base = Path("out") + root_ + "/src";
    EXPECT_EQ(platform::FileModificationTime(base + "/sub/a.txt"), kModified);
    EXPECT_EQ(platform::FileModificationTime(base + "/b.bin"), kModified + 10);
    EXPECT_EQ(platform::FileModificationTime(base + "/sub"), kModified + 20);
}

// The file's time against the entry's to the second, whatever the zone: an
// update in another zone adds nothing that did not change; a file changed one
// (odd) second later is freshened.
TEST_F(TimeFieldTest, UpdateAndFreshenAcrossZones) {
    std::string archive, same, changed;
    {
        ZoneGuard utc("UTC");
        same = TimedFile("d/same.txt", TextOf(1000, 1));
        changed = TimedFile("d/changed.txt", TextOf(1000, 2));
        archive = NewArchive("u.zip", {same, changed});
    }
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles"}) {
        ZoneGuard guard(zone);
        SCOPED_TRACE(zone);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        user_->ExpectBox("Nothing to do !");
        EXPECT_FALSE(Add(zip, {same, changed}, false, true)) << "update re-added a file that did not change";
        user_->ExpectBox("Nothing to do !");
        EXPECT_FALSE(Add(zip, {same, changed}, true, false)) << "freshen re-added a file that did not change";
        zip.Close();
    }
    ZoneGuard tokyo("Asia/Tokyo");
    File("d/changed.txt", TextOf(1200, 3));
    SetTimes(changed, kModified + 1, kAccessed);
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    engine::FileList list{{same, 0}, {changed, 0}};
    ASSERT_TRUE(zip.AddFiles(list, false, true, false, true, false, false, ""));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, changed);
    EXPECT_EQ(engine::ExactModificationTime(zip.Catalogue[0].Extra()), kModified + 1);
}

// Extraction's "newer" rule against an existing file, in another zone than
// the add's: the entry replaces a file only when it is not older, to the second.
TEST_F(TimeFieldTest, OverwriteNewerComparesTheExactTime) {
    std::string archive;
    {
        ZoneGuard utc("UTC");
        archive = NewArchive("n.zip", {TimedFile("e.txt", "from the archive")});
    }
    ZoneGuard tokyo("Asia/Tokyo");
    const struct {
        std::time_t existing;
        bool replaced;
    } cases[] = {{kModified - 1, true}, {kModified, true}, {kModified + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing - kModified);
        const std::string existing = File("out/e.txt", "already there");
        SetTimes(existing, c.existing, c.existing);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        zip.OverwriteMode = 1;
        std::string password;
        // As the window extracts one entry: under its title into the folder chosen.
        ASSERT_TRUE(zip.ExtractList(nullptr, {{Path("out"), 0, ""}}, password, 255, false));
        EXPECT_EQ(ReadBytes(existing), c.replaced ? "from the archive" : "already there");
    }
}

// Every rewrite keeps the central field, and the local one where it copies
// or rewrites local headers.
TEST_F(TimeFieldTest, RewritesKeepTheFields) {
    const std::string a = TimedFile("a.txt", TextOf(5000, 1));
    const std::string b = TimedFile("b.txt", TextOf(5000, 2), kModified + 2);
    const std::string c = TimedFile("c.txt", TextOf(5000, 3), kModified + 4);
    struct Case {
        const char* what;
        std::function<bool(engine::TZipFile&)> rewrite;
    };
    const Case cases[] = {
        {"sort", [](engine::TZipFile& z) { return z.Sort(); }},
        {"recompress", [](engine::TZipFile& z) { return z.Recompress("", "", 1); }},
        {"recompress with a password", [](engine::TZipFile& z) { return z.Recompress("", "pw", 6); }},
        {"rebuild", [](engine::TZipFile& z) { return z.Rebuild(); }},
        {"delete and compact", [](engine::TZipFile& z) { return z.RemoveEntry(1); }},
        {"attributes", [](engine::TZipFile& z) {
             z.SetEntryAttributes(0, 0x21);
             return z.Flush();
         }},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.what);
        const std::string archive = NewArchive(std::string(c2.what) + ".zip", {c, a, b});
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        ASSERT_TRUE(c2.rewrite(zip));
        zip.Close();
        ASSERT_TRUE(zip.Open(archive));
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            const engine::TZipEntry& e = zip.Catalogue[i];
            const std::string title = zip.EntryTitle(i);
            const std::time_t modified = title == "a.txt" ? kModified : title == "b.txt" ? kModified + 2 : kModified + 4;
            SCOPED_TRACE(title);
            EXPECT_EQ(engine::ExactModificationTime(e.Extra()), modified);
            EXPECT_EQ(engine::ExactModificationTime(LocalExtraAt(archive, e.Central.localHeaderOffset)), modified);
        }
    }
}

}  // namespace
}  // namespace addtest
