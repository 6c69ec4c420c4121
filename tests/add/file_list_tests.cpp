// The file-list builder and the deletion of moved files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "add_fixture.h"
#include "engine/file_list.h"
#include "platform/attributes.h"

namespace addtest {
namespace {

class FileListTest : public AddFixture {
protected:
    void SetUp() override {
        AddFixture::SetUp();
        File("d/top.txt", "1");
        File("d/TOP2.TXT", "2");
        File("d/.hidden.txt", "3");
        File("d/notes.doc", "4");
        File("d/sub/deep.txt", "5");
        File("d/sub/inner/deepest.txt", "6");
        fs::create_symlink(Path("d"), Path("d/sub/loop"));
    }
    std::vector<std::string> Listed(const std::string& mask, bool recurse, std::uint8_t attributes,
                                    const std::string& directory) {
        engine::FileList list;
        engine::BuildFileList(list, Path(directory), mask, recurse, attributes);
        std::vector<std::string> out;
        for (const auto& item : list) {
            EXPECT_EQ(item.Object, 0);
            // Paths below the one-letter folder of the fixture; that folder itself as "(top)".
            out.push_back(item.Path.size() <= root_.size() + 2 ? "(top)" : item.Path.substr(root_.size() + 3));
        }
        return out;
    }
    struct Case {
        std::string mask;
        bool recurse;
        std::uint8_t attributes;
        std::vector<std::string> expected;
    };
    void ExpectListed(const std::vector<Case>& cases, const std::string& directory) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mask + (c.recurse ? " recursive " : " ") + std::to_string(c.attributes));
            EXPECT_EQ(Listed(c.mask, c.recurse, c.attributes, directory), c.expected);
        }
    }
};

TEST_F(FileListTest, MasksAttributesAndRecursion) {
    ExpectListed({
        {"*.TXT", false, engine::kListFiles, {"TOP2.TXT", "top.txt"}},
        {"*.txt", false, engine::kListHiddenSystem, {".hidden.txt", "TOP2.TXT", "top.txt"}},
        {"*.*", false, engine::kListFiles, {"(top)", "TOP2.TXT", "notes.doc", "top.txt"}},
        // Subdirectories first, depth first; the link back up is not followed.
        {"*.txt", true, engine::kListFiles,
         {"sub/inner/deepest.txt", "sub/deep.txt", "TOP2.TXT", "top.txt"}},
        // Each folder walked ahead of what it holds.
        {"*.*", true, engine::kListFiles,
         {"(top)", "sub", "sub/inner", "sub/inner/deepest.txt", "sub/deep.txt", "TOP2.TXT", "notes.doc", "top.txt"}},
        // Everything: "." and ".." and the directories are listed like files.
        {"*.*", false, engine::kListEverything, {".", "..", ".hidden.txt", "TOP2.TXT", "notes.doc", "sub", "top.txt"}},
    }, "d");
}

// Every directory walked goes into add lists itself, ahead of what it holds,
// so that it goes in with its mode and time and an empty one is not lost; a
// hidden one only with hidden files, and then with what it holds.
TEST_F(FileListTest, EveryDirectoryWalkedIsListedAheadOfItsContents) {
    File("e/a.txt", "1");
    File("e/.cache/kept.txt", "2");
    for (const char* dir : {"e/empty", "e/sub/inner"}) fs::create_directories(Path(dir));
    ExpectListed({
        {"*.*", true, engine::kListFiles, {"(top)", "empty", "sub", "sub/inner", "a.txt"}},
        {"*.*", true, engine::kListHiddenSystem, {"(top)", ".cache", ".cache/kept.txt", "empty", "sub", "sub/inner", "a.txt"}},
        {"*.txt", true, engine::kListFiles, {"a.txt"}},  // the masks are for directories too
        {"*.*", false, engine::kListFiles, {"(top)", "a.txt"}},
    }, "e");
    // The directory named by the caller, when empty, is the one item.
    EXPECT_EQ(Listed("*.*", false, engine::kListFiles, "e/empty"), (std::vector<std::string>{"empty"}));
    // Lists that take directories as they are (removal) get no extra item.
    EXPECT_EQ(Listed("*.*", false, engine::kListEverything, "e/empty"), (std::vector<std::string>{"empty/.", "empty/.."}));
}

// Links below a listed folder: as themselves when links are stored; else a
// link to a file stands for the file and links to folders or to nothing are
// left out. Each link taken or left out is reported; hidden ones left out are
// not, as no hidden file is.
TEST_F(FileListTest, LinksAreListedAsThemselvesOrFollowedAndReported) {
    File("l/file.txt", "x");
    File("l/dir/in.txt", "y");
    fs::create_symlink("file.txt", Path("l/to-file"));
    fs::create_symlink("dir", Path("l/to-dir"));
    fs::create_symlink("nowhere", Path("l/to-nothing"));
    fs::create_symlink("file.txt", Path("l/.hidden-link"));
    struct Case {
        bool store;
        std::uint8_t attributes;
        std::vector<std::string> listed;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {false, engine::kListFiles, {"(the folder)", "file.txt", "to-file"},
         {"to-dir folder", "to-file followed", "to-nothing nothing"}},
        {false, engine::kListHiddenSystem, {"(the folder)", ".hidden-link", "file.txt", "to-file"},
         {".hidden-link followed", "to-dir folder", "to-file followed", "to-nothing nothing"}},
        {true, engine::kListFiles, {"(the folder)", "file.txt", "to-dir", "to-file", "to-nothing"}, {}},
        {true, engine::kListHiddenSystem, {"(the folder)", ".hidden-link", "file.txt", "to-dir", "to-file", "to-nothing"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store ? "stored" : "followed") + " " + std::to_string(c.attributes));
        std::vector<std::string> reported;
        engine::ListRule links;
        links.storeLinks = c.store;
        links.linkMet = [&](const std::string& path, engine::LinkMet what) {
            const char* kind = what == engine::LinkMet::Followed   ? " followed"
                               : what == engine::LinkMet::ToFolder ? " folder"
                                                                   : " nothing";
            reported.push_back(path.substr(Path("l/").size()) + kind);
        };
        engine::FileList list;
        engine::BuildFileList(list, Path("l"), "*.*", false, c.attributes, {}, links);
        std::vector<std::string> listed;
        for (const auto& item : list)
            listed.push_back(item.Path == Path("l") ? "(the folder)" : item.Path.substr(Path("l/").size()));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(reported, c.reported);
    }
}

// What an add listing leaves out for want of the hidden attribute is told, a
// hidden folder once for all it holds; with hidden files nothing is left out.
TEST_F(FileListTest, HiddenFilesAndFoldersLeftOutAreTold) {
    File("h/.profile", "1");
    File("h/.config/app/settings", "2");
    File("h/sub/.local", "3");
    File("h/visible.txt", "4");
    for (std::uint8_t attributes : {engine::kListFiles, engine::kListHiddenSystem}) {
        SCOPED_TRACE(std::to_string(attributes));
        std::vector<std::string> told;
        engine::ListRule rule;
        rule.hiddenLeftOut = [&](const std::string& path) { told.push_back(path.substr(Path("h/").size())); };
        engine::FileList list;
        engine::BuildFileList(list, Path("h"), "*.*", true, attributes, {}, rule);
        const bool hidden = attributes & platform::FA_HIDDEN;
        const std::vector<std::string> leftOut = {".config", "sub/.local", ".profile"};
        EXPECT_EQ(told, hidden ? std::vector<std::string>{} : leftOut);
        EXPECT_EQ(list.size(), hidden ? 8u : 3u);  // with hidden files: every folder and file
    }
}

TEST_F(FileListTest, StatusCountsListedFilesForEveryEntryFound) {
    ::chmod(Path("d/top.txt").c_str(), 0444);
    engine::FileList list;
    std::vector<std::string> texts;
    // Read-only files only: the folder itself is listed, three files are found
    // (in name order), one of them is listed.
    engine::BuildFileList(list, Path("d"), "*.*", false, platform::FA_READONLY,
                          [&](const std::string& text) { texts.push_back(text); });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Building list ... (1 files found)", "Building list ... (1 files found)",
                                               "Building list ... (1 files found)", "Building list ... (2 files found)"}));
}

TEST_F(FileListTest, MissingDirectoryAddsNothing) {
    engine::FileList list;
    engine::BuildFileList(list, Path("nowhere"), "*.*", true, engine::kListFiles);
    EXPECT_TRUE(list.empty());
}

TEST_F(FileListTest, MovedFilesAreDeletedAlsoWhenReadOnlyAndDirectoriesStay) {
    ::chmod(Path("d/top.txt").c_str(), 0444);
    fs::create_directories(Path("d/void"));
    engine::FileList list{{Path("d/top.txt"), 0}, {Path("d/void"), 0}, {Path("d/sub/deep.txt"), 0}};
    EXPECT_TRUE(engine::DeleteListedFiles(list).empty()) << "an added empty directory is no failed deletion";
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(fs::exists(Path("d/top.txt")));
    EXPECT_FALSE(fs::exists(Path("d/sub/deep.txt")));
    EXPECT_TRUE(fs::exists(Path("d/sub")));
    EXPECT_TRUE(fs::exists(Path("d/void")));
}

// Where a folder's own name begins, for the paths below it to be stored from there.
TEST(FolderName, StartsPastTheLastSeparatorBeforeIt) {
    const struct {
        const char* folder;
        std::size_t at;
    } cases[] = {{"/home/u/docs", 8}, {"/home/u/docs/", 8}, {"docs", 0}, {"src/docs", 4},
                 {"a:\\OLD", 3},        {"a:\\OLD\\SUB", 7},    {"/home/we\\ird", 6},
                 // Roots have no name of their own.
                 {"/", 0}, {"A:\\", 0}, {"a:", 0}};
    for (const auto& c : cases) EXPECT_EQ(engine::FolderNameAt(c.folder), c.at) << c.folder;
}

TEST(DrivePart, HostAndDisketteForms) {
    EXPECT_EQ(engine::DrivePartOf("/home/a.txt"), "/");
    EXPECT_EQ(engine::DrivePartOf("A:\\DIR\\X.TXT"), "A:\\");
    EXPECT_EQ(engine::DrivePartOf("src/a.txt"), "");
}

// Stored names: without the drive part, relative paths kept, and no empty, "."
// or ".." parts, so no name reaches above the archive's root; an item that
// says where its stored path begins is stored from there, and a volume label
// under its title.
TEST(StoredNames, PathsAsGivenWithoutDriveOrDotParts) {
    const struct {
        engine::FileListItem item;
        bool storePaths;
        std::string stored;
    } cases[] = {
        {{"/home/u/a.txt"}, true, "home\\u\\a.txt"},
        {{"/home/u/a.txt"}, false, "a.txt"},
        {{"A:\\DIR\\X.TXT"}, true, "DIR\\X.TXT"},
        {{"src/sub/a.txt"}, true, "src\\sub\\a.txt"},
        {{"./src//sub/./a.txt"}, true, "src\\sub\\a.txt"},
        {{"../../other/a.txt"}, true, "other\\a.txt"},
        {{"src/../lib/a.txt"}, true, "lib\\a.txt"},
        {{"../other/a.txt"}, false, "a.txt"},
        {{"gr\xC3\xBC\xC3\x9F" "e/\xE6\x97\xA5 x.txt"}, true, "gr\xC3\xBC\xC3\x9F" "e\\\xE6\x97\xA5 x.txt"},
        {{"."}, true, ""},
        {{"/home/u/docs/sub/a.txt", engine::kFileObject, 8}, true, "docs\\sub\\a.txt"},
        {{"/home/u/docs/sub/a.txt", engine::kFileObject, 8}, false, "a.txt"},
        {{"/home/u/docs", engine::kFileObject, 8}, true, "docs"},
        {{"/home/u/docs/../../../x.txt", engine::kFileObject, 8}, true, "x.txt"},
        {{"/home/u/a.txt", engine::kFileObject, 40}, true, "home\\u\\a.txt"},
        {{"A:\\PKBACK#.001", engine::kVolumeLabelObject}, true, "PKBACK#.001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::TZipFile::StoredNameOf(c.item, c.storePaths), c.stored)
            << c.item.Path << " from " << c.item.StoredFrom << " " << c.storePaths;
        if (c.item.StoredFrom == 0 && c.item.Object == engine::kFileObject) {
            EXPECT_EQ(engine::TZipFile::StoredNameOf(c.item.Path, c.storePaths), c.stored) << c.item.Path;
        }
    }
}

}  // namespace
}  // namespace addtest
