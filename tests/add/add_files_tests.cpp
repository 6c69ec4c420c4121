// AddFiles: what goes in, under which name, in which order and form, and what
// it reports on the way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <map>

#include "add_fixture.h"
#include "engine/entry_times.h"
#include "engine/file_list.h"
#include "engine/traditional_cipher.h"
#include "platform/zip_names.h"

namespace addtest {
namespace {

class AddFilesTest : public AddFixture {
protected:
    engine::FileList ListOf(const std::vector<std::string>& paths) {
        engine::FileList list;
        for (const auto& p : paths) list.push_back({p, 0});
        return list;
    }
    static std::vector<std::string> Names(engine::TZipFile& zip) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < zip.Count(); ++i) names.push_back(zip.EntryName(i));
        return names;
    }
    static void SetTime(const std::string& path, std::time_t when) {
        utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }
};

TEST_F(AddFilesTest, NewEntriesComeFirstAndReplaceTheirNamesakes) {
    std::string a = File("a.txt", TextOf(3000, 1));
    std::string b = File("b.txt", TextOf(3000, 2));
    std::string c = File("c.txt", TextOf(3000, 3));
    std::string archive = MakeArchive("order.zip", {a, b, c});
    std::string newB = File("new/b.txt", TextOf(5000, 9));

    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    auto list = ListOf({newB});
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));
    EXPECT_FALSE(zip.CentralDirty);
    zip.Close();

    auto members = PythonMembers(archive);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].crc, CrcOf(TextOf(5000, 9)));
    EXPECT_EQ(members[1].crc, CrcOf(TextOf(3000, 1)));
    EXPECT_EQ(members[2].crc, CrcOf(TextOf(3000, 3)));
}

TEST_F(AddFilesTest, HeadersCarryTheLevelBitsAndVersions) {
    struct Case {
        int level;
        std::string password;
        std::uint16_t flags;
        std::uint8_t madeBy;
    };
    const Case cases[] = {{1, "", 6, 0x14}, {3, "", 4, 0x14}, {6, "", 0, 0x14}, {9, "", 2, 0x14}, {9, "pw", 3, 0x13}};
    std::string file = File("text.txt", TextOf(20000));
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " password '" + c.password + "'");
        std::string archive = MakeArchive("level" + std::to_string(c.level) + c.password + ".zip", {file}, c.level,
                                          c.password);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        const auto& central = zip.Catalogue[0].Central;
        EXPECT_EQ(central.flags, c.flags);
        EXPECT_EQ(central.method, engine::kMethodDeflated);
        EXPECT_EQ(central.versionMadeBy, c.madeBy);
        EXPECT_EQ(central.versionNeeded, 0x14);
        EXPECT_EQ(central.internalAttributes, 1);  // text
        EXPECT_EQ(central.externalAttributes, 0x20u);
        zip.Close();
        std::string bytes = ReadBytes(archive);
        EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
        EXPECT_EQ(bytes[4], 0x13);  // version needed of every local header
        EXPECT_EQ(bytes[5], 0);
        auto members = PythonMembers(archive, c.password);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].crc, CrcOf(TextOf(20000)));
    }
}

TEST_F(AddFilesTest, DataThatDoesNotShrinkIsStored) {
    std::string noise = File("noise.bin", NoiseOf(40000));
    for (std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        std::string archive = MakeArchive("stored" + password + ".zip", {noise}, 9, password);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        EXPECT_EQ(zip.EntryMethodName(0), "Stored");
        EXPECT_EQ(zip.EntryPackedSize(0), 40000u + (password.empty() ? 0 : 12));
        zip.Close();
        // Local header, name, both times, data; central header, name, the
        // modification time; end record.
        EXPECT_EQ(ReadBytes(archive).size(), 30 + 9 + 13 + (password.empty() ? 40000u : 40012u) + 46 + 9 + 9 + 22);
        auto members = PythonMembers(archive, password);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].crc, CrcOf(NoiseOf(40000)));
    }
}

// Empty files and directories go in as entries without data, with their modes
// when the archive is made on Unix; a FIFO goes in as nothing.
TEST_F(AddFilesTest, EmptyFilesAndDirectoriesAreStoredWithTheirModes) {
    std::string empty = File("empty.txt", "");
    fs::create_directories(Path("dir"));
    std::string full = File("full.sh", TextOf(3000));
    std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ::chmod(empty.c_str(), 0600);
    ::chmod(Path("dir").c_str(), 0750);
    ::chmod(full.c_str(), 0755);
    struct Expected {
        std::string name;
        std::uint32_t attributes;
        std::uint32_t size;
    };
    const Expected expected[] = {{"empty.txt", 0100600u << 16 | 0x20, 0},
                                 {"dir\\", 040750u << 16 | 0x10, 0},
                                 {"full.sh", 0100755u << 16 | 0x20, 3000}};
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        engine::TZipFile zip;
        std::string archive = Path("e" + password + ".zip");
        ASSERT_TRUE(zip.CreateNew(archive));
        zip.SetOsType(platform::ZIP_HOST_UNIX);
        auto list = ListOf({empty, Path("dir"), full, fifo});
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, password));
        EXPECT_EQ(list.size(), 3u) << "the FIFO is no longer listed";
        ASSERT_EQ(zip.Count(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& c = zip.Catalogue[i].Central;
            EXPECT_EQ(zip.EntryName(i), expected[i].name);
            EXPECT_EQ(c.hostSystem, platform::ZIP_HOST_UNIX);
            EXPECT_EQ(c.externalAttributes, expected[i].attributes) << expected[i].name;
            EXPECT_EQ(c.uncompressedSize, expected[i].size);
        }
        // No data: stored, CRC 0; only the empty file is encrypted (its header alone).
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& c = zip.Catalogue[i].Central;
            const bool encrypted = i == 0 && !password.empty();
            EXPECT_EQ(c.method, engine::kMethodStored);
            EXPECT_EQ(c.crc32, 0u);
            EXPECT_EQ(c.compressedSize, encrypted ? 12u : 0u);
            EXPECT_EQ(c.flags, encrypted ? engine::kFlagEncrypted : 0);
        }
        // Adding the directory again replaces its entry rather than adding a second.
        auto again = ListOf({Path("dir")});
        ASSERT_TRUE(zip.AddFiles(again, false, false, true, false, false, false, password));
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"dir\\", "empty.txt", "full.sh"}));
        zip.Close();
        std::vector<std::string> unzip = {"unzip", "-tq"};
        if (!password.empty()) unzip.insert(unzip.end(), {"-P", password});
        unzip.push_back(archive);
        RunResult tested = RunProgram(unzip);
        EXPECT_EQ(tested.status, 0) << tested.output;
        auto members = PythonMembers(archive, password);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].name, "dir/");
    }
}

// The desktop program's add of a directory: the frame's list of the tree, the
// full path without its drive part ("/") or the titles only, Unix entries.
// unzip gives the tree back with its names, modes and empty entries.
TEST_F(AddFilesTest, ATreeAddedAsTheWindowDoesComesBackFromUnzip) {
    struct Item {
        std::string name;
        std::string bytes;  // a folder when "/"
        mode_t mode;
    };
    const Item tree[] = {{"run.sh", "#!/bin/sh\n", 0755},           {"secret", "mine", 0600},
                         {"gr\xC3\xBC\xC3\x9F" "e.txt", "de", 0644}, {"\xCE\xB1 b/\xE6\x97\xA5.txt", "", 0644},
                         {"leer", "/", 0750}};
    for (const auto& item : tree) {
        if (item.bytes == "/") fs::create_directories(Path("tree/" + item.name));
        else File("tree/" + item.name, item.bytes);
        ::chmod(Path("tree/" + item.name).c_str(), item.mode);
    }
    for (bool fullPath : {true, false}) {
        SCOPED_TRACE(fullPath ? "full path" : "titles");
        engine::FileList list;
        engine::BuildFileList(list, Path("tree"), "*.*", true, engine::kListFiles);
        engine::TZipFile zip;
        std::string archive = Path(fullPath ? "full.zip" : "titles.zip");
        ASSERT_TRUE(zip.CreateNew(archive));
        zip.SetOsType(platform::ZIP_HOST_UNIX);
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, fullPath, false, false, ""));
        zip.Close();
        std::string out = Path(fullPath ? "x-full" : "x-titles");
        ASSERT_EQ(RunProgram({"unzip", "-q", archive, "-d", out}).status, 0);
        for (const auto& item : tree) {
            std::string name = fullPath ? Path("tree/" + item.name).substr(1) : fs::path(item.name).filename().string();
            struct stat st {};
            ASSERT_EQ(::stat((out + "/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 07777, item.mode) << name;
            if (item.bytes == "/") EXPECT_TRUE(S_ISDIR(st.st_mode)) << name;
            else EXPECT_EQ(ReadBytes(out + "/" + name), item.bytes) << name;
        }
    }
}

// Every folder walked goes in with its mode and time, and our extraction gives
// them back once everything below is in place, deepest first: a folder that
// takes no writes (0500) still gets its files, and keeps its time.
TEST_F(AddFilesTest, EveryFolderWalkedComesBackWithItsModeAndTime) {
    File("top/mid/low/f.txt", "deep");
    File("top/g.txt", "shallow");
    struct Folder {
        const char* name;
        mode_t mode;
        std::time_t when;
    };
    const Folder folders[] = {{"top", 0700, 1700000001}, {"top/mid", 0500, 1700000003}, {"top/mid/low", 0750, 1700000005}};
    for (const Folder* f = std::end(folders); f-- != std::begin(folders);) {
        SetTime(Path(f->name), f->when);
        ::chmod(Path(f->name).c_str(), f->mode);
    }
    engine::FileList list;
    engine::BuildFileList(list, Path("top"), "*.*", true, engine::kListFiles);
    engine::TZipFile zip;
    const std::string archive = Path("folders.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, true, false, false, ""));
    ASSERT_EQ(zip.Count(), 5u);
    std::string password;
    ASSERT_TRUE(zip.ExtractMatching(nullptr, Path("out"), "", "*.*", 1, password, 255));
    zip.Close();
    for (const auto& f : folders) {
        const std::string path = Path("out") + Path(f.name);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
        EXPECT_EQ(st.st_mtime, f.when) << f.name;
    }
    EXPECT_EQ(ReadBytes(Path("out") + Path("top/mid/low/f.txt")), "deep");
    for (const auto& f : folders) ::chmod((Path("out") + Path(f.name)).c_str(), 0755);  // for the clean-up
    for (const auto& f : folders) ::chmod(Path(f.name).c_str(), 0755);
}

// A host name in another character set than UTF-8 goes in as its bytes,
// unmarked; it is shown with U+FFFD, comes back under its own bytes, and an
// update finds its entry.
TEST_F(AddFilesTest, HostNamesThatAreNoUtf8GoInAndComeBackAsTheirBytes) {
    const std::string latin1 = "latin1-\xE9.txt";
    const std::string file = File("raw/" + latin1, "bytes of a Latin-1 name");
    engine::TZipFile zip;
    const std::string archive = Path("raw.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    auto list = ListOf({file});
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    ASSERT_EQ(zip.Count(), 1u);
    EXPECT_EQ(zip.Catalogue[0].StoredName(), latin1);
    EXPECT_EQ(zip.Catalogue[0].Central.flags & platform::ZIP_FLAG_UTF8, 0);
    EXPECT_EQ(zip.EntryName(0), "latin1-\xEF\xBF\xBD.txt");
    EXPECT_EQ(zip.EntryHostName(0), latin1);
    std::string password;
    ASSERT_TRUE(zip.ExtractMatching(nullptr, Path("out"), "", "*.*", 1, password, 255));
    EXPECT_EQ(ReadBytes(Path("out/" + latin1)), "bytes of a Latin-1 name");
    user_->ExpectBox("Nothing to do !");
    auto again = ListOf({file});
    EXPECT_FALSE(zip.AddFiles(again, false, false, false, false, true, false, "")) << "the entry was not found";
    zip.Close();
}

// With StoreLinks a link goes in as a link (its own mode and time, its target
// as data, whatever it leads to); without, as the file it leads to.
TEST_F(AddFilesTest, LinksGoInAsLinksWhenAsked) {
    const std::string target = File("l/file.txt", TextOf(3000));
    fs::create_symlink("file.txt", Path("l/to-file"));
    fs::create_symlink("../nowhere", Path("l/to-nothing"));
    const timespec linkTimes[2] = {{1700000001, 0}, {1700000003, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("l/to-file").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    for (bool store : {true, false}) {
        SCOPED_TRACE(store ? "links stored" : "links followed");
        engine::TZipFile zip;
        const std::string archive = Path(store ? "stored.zip" : "followed.zip");
        ASSERT_TRUE(zip.CreateNew(archive));
        zip.SetOsType(3);
        zip.StoreLinks = store;
        auto list = ListOf({Path("l/to-file")});
        if (store) list.push_back({Path("l/to-nothing"), 0});
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
        ASSERT_EQ(zip.Count(), store ? 2u : 1u);
        const engine::TZipEntry& e = zip.Catalogue[0];
        EXPECT_EQ(e.IsSymbolicLink(), store);
        EXPECT_EQ(e.Central.externalAttributes >> 16, store ? 0120777u : 0100644u);
        EXPECT_EQ(e.Central.uncompressedSize, store ? 8u : 3000u);
        EXPECT_EQ(engine::ExactModificationTime(e.Extra()),
                  store ? 1700000003 : *platform::FileModificationTime(target));
        zip.Close();
        const auto members = PythonMembers(archive);
        ASSERT_EQ(members.size(), store ? 2u : 1u);
        EXPECT_EQ(members[0].crc, store ? CrcOf("file.txt") : CrcOf(TextOf(3000)));
        if (store) {
            EXPECT_EQ(members[1].crc, CrcOf("../nowhere"));
        }
    }
}

TEST_F(AddFilesTest, NamesLongerThan255BytesGoInWholeAndStayApart) {
    // Five folders of 100 characters: the files' names are about 520 bytes
    // and differ only in their last characters.
    std::string deep = "tree";
    for (char c : std::string("abcab")) deep += "/" + std::string(100, c);
    File(deep + "/x.txt", "one");
    File(deep + "/y.txt", "two");
    engine::FileList list;
    engine::BuildFileList(list, Path("tree"), "*.*", true, engine::kListFiles);
    engine::TZipFile zip;
    const std::string archive = Path("long.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, true, false, false, ""));
    std::vector<std::string> expected;
    for (const char* title : {"x.txt", "y.txt"}) {
        std::string name = Path(deep + "/" + title).substr(1);
        for (char& c : name)
            if (c == '/') c = '\\';
        expected.push_back(name);
    }
    std::vector<std::string> names;
    for (const auto& name : Names(zip))
        if (name.back() != '\\') names.push_back(name);  // the folders walked have entries too
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    zip.Close();
    const std::string prefix = Path(deep).substr(1);
    std::map<std::string, std::uint32_t> crcs;
    for (const auto& m : PythonMembers(archive))
        if (m.name.back() != '/') crcs[m.name] = m.crc;
    EXPECT_EQ(crcs, (std::map<std::string, std::uint32_t>{{prefix + "/x.txt", CrcOf("one")},
                                                           {prefix + "/y.txt", CrcOf("two")}}));
}

TEST_F(AddFilesTest, TheArchiveItselfIsSkippedWithItsText) {
    engine::TZipFile zip;
    std::string archive = Path("self.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    std::vector<std::string> statuses;
    zip.OnStatusMessage = [&](engine::TZipFile*, const std::string& m) { statuses.push_back(m); };
    user_->ExpectBox("Nothing to do !");
    auto list = ListOf({archive});
    EXPECT_FALSE(zip.AddFiles(list, false, false, true, true, false, false, ""));
    EXPECT_EQ(statuses, (std::vector<std::string>{"[1] Checking list...", "[1] Skipping :" + archive}));
    EXPECT_EQ(ReadBytes(archive).size(), 22u);
}

TEST_F(AddFilesTest, FreshenAndUpdateFollowTheEntryTimes) {
    std::string inArchive = File("docs/in.txt", TextOf(1000, 1));
    std::string old = File("docs/old.txt", TextOf(1000, 2));
    SetTime(inArchive, 1700000000);
    SetTime(old, 1700000000);
    engine::TZipFile zip;
    std::string archive = Path("fresh.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    auto first = ListOf({inArchive, old});
    ASSERT_TRUE(zip.AddFiles(first, false, false, true, true, false, false, ""));

    // Freshen with only a file that is not in the archive: nothing to do.
    std::string outside = File("docs/outside.txt", "x");
    user_->ExpectBox("Nothing to do !");
    auto onlyOutside = ListOf({outside});
    EXPECT_FALSE(zip.AddFiles(onlyOutside, false, true, false, true, false, false, ""));

    // in.txt becomes newer; old.txt is not; outside.txt is new.
    File("docs/in.txt", TextOf(1500, 5));
    SetTime(inArchive, 1700000100);
    auto freshen = ListOf({inArchive, old, outside});
    ASSERT_TRUE(zip.AddFiles(freshen, false, true, false, true, false, false, ""));
    ASSERT_EQ(freshen.size(), 1u);
    EXPECT_EQ(freshen[0].Path, inArchive);
    EXPECT_EQ(zip.Count(), 2u);
    EXPECT_EQ(zip.EntrySize(0), 1500u);

    // Update finds the entry stored with its path and adds what is missing.
    auto updating = ListOf({inArchive, old, outside});
    ASSERT_TRUE(zip.AddFiles(updating, false, false, false, true, true, false, ""));
    ASSERT_EQ(updating.size(), 1u);
    EXPECT_EQ(updating[0].Path, outside);
    EXPECT_EQ(zip.Count(), 3u);
    zip.Close();
    EXPECT_EQ(PythonMembers(archive).size(), 3u);
}

TEST_F(AddFilesTest, ReportsEveryPhase) {
    std::string a = File("a.txt", TextOf(2000));
    std::string archive = MakeArchive("p.zip", {File("k.txt", "keep me")});
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    std::vector<std::string> statuses;
    std::vector<int> overall;
    zip.OnStatusMessage = [&](engine::TZipFile*, const std::string& m) {
        if (statuses.empty() || statuses.back() != m) statuses.push_back(m);
    };
    zip.OnOVerallProgress = [&](engine::TZipFile*, std::uint16_t p) { overall.push_back(p); };
    auto list = ListOf({a});
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    EXPECT_EQ(statuses, (std::vector<std::string>{"[1] Checking list...", "Adding : " + a, "Updating local headers...",
                                                  "Merging original file...", " ", "Adding central directory headers...",
                                                  " "}));
    EXPECT_NE(std::find(overall.begin(), overall.end(), 40), overall.end());
    EXPECT_NE(std::find(overall.begin(), overall.end(), 80), overall.end());
    EXPECT_EQ(overall.back(), 0);
}

TEST_F(AddFilesTest, CancelLeavesArchiveAndCatalogueAndNothingCountsAsMoved) {
    std::string archive = MakeArchive("c.zip", {File("k.txt", TextOf(500))});
    const std::string before = ReadBytes(archive);
    std::string a = File("a.txt", TextOf(2000));
    for (const std::string trigger : {"Checking", "Adding", "Merging"}) {
        SCOPED_TRACE(trigger);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        zip.OnStatusMessage = [&](engine::TZipFile* z, const std::string& m) {
            if (m.find(trigger) != std::string::npos) z->Cancel = true;
        };
        auto list = ListOf({a});
        bool result = zip.AddFiles(list, true, false, true, false, false, false, "");
        if (trigger == std::string("Checking")) {
            EXPECT_TRUE(result);
            EXPECT_TRUE(list.empty());
        } else {
            EXPECT_FALSE(result);
        }
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"k.txt"}));
        zip.Close();
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(AddFilesTest, CancelInsideAFileStopsAtTheNextBlockWithoutAMessage) {
    // The request arrives while the library compresses a large file: its next
    // read gets nothing, so no more of the file is read or reported, and the
    // cancel is no disk error (an unexpected box fails the test).
    std::string archive = MakeArchive("c.zip", {File("k.txt", TextOf(500))});
    const std::string before = ReadBytes(archive);
    const std::string big = File("big.txt", TextOf(4 << 20));
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE(password);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        int afterCancel = 0;
        zip.OnProgress = [&](engine::TZipFile* z, std::uint16_t percent) {
            if (z->Cancel && percent > 0) ++afterCancel;
            if (percent > 0) z->Cancel = true;
        };
        auto list = ListOf({big});
        EXPECT_FALSE(zip.AddFiles(list, false, false, true, false, false, false, password));
        EXPECT_TRUE(zip.Cancel);
        EXPECT_EQ(afterCancel, 0);
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"k.txt"}));
        zip.Close();
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// What cannot be stored (gone, unreadable, a link to nothing, a FIFO) adds no
// entry; each is named with why in NotAdded, and the rest goes in.
TEST_F(AddFilesTest, FilesThatCannotBeStoredAreNamedAndTheRestGoesIn) {
    std::string gone = File("gone.txt", TextOf(100));
    std::string failing = File("failing.txt", TextOf(3000));
    std::string good = File("good.txt", TextOf(3000, 4));
    const std::string fifo = Path("fifo"), dangling = Path("dangling");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(Path("nowhere"), dangling);
    engine::TZipFile zip;
    ASSERT_TRUE(zip.CreateNew(Path("r.zip")));
    auto list = ListOf({gone, failing, fifo, dangling, good});
    fs::remove(gone);
    // The first read of the add is the library's first read of failing.txt.
    platform::faults::FailReadAt(1);
    ASSERT_TRUE(zip.AddFiles(list, true, false, true, false, false, false, ""));
    EXPECT_EQ(zip.NotAdded, (std::vector<std::string>{"Cannot read file, not added : " + gone,
                                                      "Cannot read file, not added : " + failing,
                                                      "Not a regular file, not added : " + fifo,
                                                      "Cannot read file, not added : " + dangling}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, good);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"good.txt"}));
    zip.Close();
    auto members = PythonMembers(Path("r.zip"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].crc, CrcOf(TextOf(3000, 4)));
}

// One add stores no name twice: a file given again goes in once, two files
// under one name are refused by both their paths before anything is written.
TEST_F(AddFilesTest, NoNameIsStoredTwiceInOneAdd) {
    const std::string a = File("tree/a.txt", "a"), b = File("tree/b.txt", "b");
    const std::string f0 = File("d0/f", "zero"), f1 = File("d1/f", "one");
    fs::create_directories(Path("d2"));
    fs::create_symlink(f0, Path("d2/f"));
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        bool storePaths;
        std::vector<std::string> stored;
        std::vector<std::string> clash;  // the two paths the refusal names, when refused
    };
    const Case cases[] = {
        {"a file named twice and listed", {a, a, b, a}, true,
         {Path("tree/a.txt").substr(1), Path("tree/b.txt").substr(1)}, {}},
        {"a file and a link to it, by title", {f0, Path("d2/f")}, false, {"f"}, {}},
        {"two files under one title", {f0, f1}, false, {}, {f0, f1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = Path("twice.zip");
        fs::remove(archive);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.CreateNew(archive));
        const std::string before = ReadBytes(archive);
        auto list = ListOf(c.paths);
        if (!c.clash.empty()) {
            user_->ExpectBox("Two files would be stored under one name, nothing added : \r\n" + c.clash[0] + "\r\n" +
                             c.clash[1]);
            EXPECT_FALSE(zip.AddFiles(list, false, false, true, c.storePaths, false, false, ""));
            EXPECT_TRUE(list.empty()) << "nothing went in, so nothing counts as moved";
            zip.Close();
            EXPECT_EQ(ReadBytes(archive), before);
            continue;
        }
        ASSERT_TRUE(zip.AddFiles(list, false, false, true, c.storePaths, false, false, ""));
        zip.Close();
        std::vector<std::string> names;
        for (const auto& m : PythonMembers(archive)) names.push_back(m.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.stored);
    }
}

TEST_F(AddFilesTest, VolumeLabelBecomesAnEmptyLabelEntry) {
    auto previous = engine::SetVolumeLabelLookup([](const std::string& drive) -> std::optional<std::string> {
        return drive == "/" ? std::optional<std::string>("MYDISK") : std::nullopt;
    });
    std::string a = File("a.txt", TextOf(800));
    engine::TZipFile zip;
    ASSERT_TRUE(zip.CreateNew(Path("v.zip")));
    auto list = ListOf({a});
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, true, false, true, ""));
    engine::SetVolumeLabelLookup(previous);
    ASSERT_EQ(zip.Count(), 2u);
    EXPECT_EQ(zip.EntryName(1), "MYDISK");
    EXPECT_EQ(zip.EntryAttributes(1), 0x08);
    EXPECT_EQ(zip.EntrySize(1), 0u);
    EXPECT_EQ(zip.Catalogue[1].Central.method, 0);
    EXPECT_EQ(zip.Catalogue[1].Central.flags, 0);
    zip.Close();
    EXPECT_EQ(PythonMembers(Path("v.zip")).size(), 2u);
}

TEST_F(AddFilesTest, RefusedOnSpannedOrDamagedCatalogues) {
    engine::TZipFile zip;
    ASSERT_TRUE(zip.CreateNew(Path("s.zip")));
    auto list = ListOf({File("a.txt", "abc")});
    zip.Spanned = true;
    EXPECT_FALSE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    zip.Spanned = false;
    zip.CatalogueValid = false;
    EXPECT_FALSE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    EXPECT_EQ(ReadBytes(Path("s.zip")).size(), 22u);
}

TEST_F(AddFilesTest, ReplaceEntryTakesTheDataOfAnotherArchivesFirstEntry) {
    std::string a = File("a.txt", TextOf(3000, 1));
    std::string b = File("b.txt", TextOf(3000, 2));
    std::string archive = MakeArchive("main.zip", {a, b});
    std::string edited = File("edit/b.txt", TextOf(7000, 8));
    std::string single = MakeArchive("single.zip", {edited}, 9);
    engine::TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    ASSERT_TRUE(zip.ReplaceEntry(1, single));
    EXPECT_EQ(zip.EntrySize(1), 7000u);
    zip.Close();
    auto members = PythonMembers(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].crc, CrcOf(TextOf(3000, 1)));
    EXPECT_EQ(members[1].crc, CrcOf(TextOf(7000, 8)));
    EXPECT_EQ(members[1].name, "b.txt");
    EXPECT_TRUE(Leftovers().empty());
}

// Writing an edited file back keeps the entry's name bytes with their UTF-8
// mark (in both headers), its host system and its mode, whatever the edited
// copy was stored as.
TEST_F(AddFilesTest, ReplaceEntryKeepsNameMarkHostAndMode) {
    const std::string name = "gr\xC3\xBC\xC3\x9F" "e.sh";
    std::string script = File(name, TextOf(2000, 1));
    ::chmod(script.c_str(), 0755);
    engine::TZipFile zip;
    std::string archive = Path("unix.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    zip.SetOsType(platform::ZIP_HOST_UNIX);
    auto list = ListOf({script});
    ASSERT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    const engine::CentralHeader before = zip.Catalogue[0].Central;
    const std::string storedBefore(zip.Catalogue[0].StoredName());
    std::string single = MakeArchive("single.zip", {File("edit/plain.txt", TextOf(5000, 2))}, 9);
    ASSERT_TRUE(zip.ReplaceEntry(0, single));
    zip.Close();

    ASSERT_TRUE(zip.Open(archive));
    const auto& after = zip.Catalogue[0];
    EXPECT_EQ(after.StoredName(), storedBefore);
    EXPECT_EQ(after.Central.flags & platform::ZIP_FLAG_UTF8, platform::ZIP_FLAG_UTF8);
    EXPECT_EQ(after.Central.hostSystem, before.hostSystem);
    EXPECT_EQ(after.Central.externalAttributes, before.externalAttributes);
    EXPECT_EQ(zip.EntrySize(0), 5000u);
    zip.Close();
    RunResult tested = RunProgram({"unzip", "-t", archive});
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_EQ(tested.output.find("mismatch"), std::string::npos) << tested.output;
}

}  // namespace
}  // namespace addtest
