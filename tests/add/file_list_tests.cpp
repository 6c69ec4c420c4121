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
    std::vector<std::string> Listed(const std::string& mask, bool recurse, std::uint8_t attributes) {
        engine::FileList list;
        engine::BuildFileList(list, Path("d"), mask, recurse, attributes);
        std::vector<std::string> out;
        for (const auto& item : list) {
            EXPECT_EQ(item.Object, 0);
            out.push_back(item.Path.substr(root_.size() + 3));
        }
        return out;
    }
};

TEST_F(FileListTest, MasksAttributesAndRecursion) {
    struct Case {
        std::string mask;
        bool recurse;
        std::uint8_t attributes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.TXT", false, engine::kListFiles, {"TOP2.TXT", "top.txt"}},
        {"*.txt", false, engine::kListHiddenSystem, {".hidden.txt", "TOP2.TXT", "top.txt"}},
        {"*.*", false, engine::kListFiles, {"TOP2.TXT", "notes.doc", "top.txt"}},
        // Subdirectories first, depth first; the link back up is not followed.
        {"*.txt", true, engine::kListFiles,
         {"sub/inner/deepest.txt", "sub/deep.txt", "TOP2.TXT", "top.txt"}},
        // Everything: "." and ".." and the directories are listed like files.
        {"*.*", false, engine::kListEverything, {".", "..", ".hidden.txt", "TOP2.TXT", "notes.doc", "sub", "top.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask + (c.recurse ? " recursive " : " ") + std::to_string(c.attributes));
        EXPECT_EQ(Listed(c.mask, c.recurse, c.attributes), c.expected);
    }
}

TEST_F(FileListTest, StatusCountsListedFilesForEveryEntryFound) {
    ::chmod(Path("d/top.txt").c_str(), 0444);
    engine::FileList list;
    std::vector<std::string> texts;
    // Read-only files only: three files are found (in name order), one is listed.
    engine::BuildFileList(list, Path("d"), "*.*", false, platform::FA_READONLY,
                          [&](const std::string& text) { texts.push_back(text); });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Building list ... (0 files found)", "Building list ... (0 files found)",
                                               "Building list ... (1 files found)"}));
}

TEST_F(FileListTest, MissingDirectoryAddsNothing) {
    engine::FileList list;
    engine::BuildFileList(list, Path("nowhere"), "*.*", true, engine::kListFiles);
    EXPECT_TRUE(list.empty());
}

TEST_F(FileListTest, MovedFilesAreDeletedAlsoWhenReadOnly) {
    ::chmod(Path("d/top.txt").c_str(), 0444);
    engine::FileList list{{Path("d/top.txt"), 0}, {Path("d/sub/deep.txt"), 0}};
    EXPECT_TRUE(engine::DeleteListedFiles(list).empty());
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(fs::exists(Path("d/top.txt")));
    EXPECT_FALSE(fs::exists(Path("d/sub/deep.txt")));
    EXPECT_TRUE(fs::exists(Path("d/sub")));
}

TEST(DrivePart, HostAndDisketteForms) {
    EXPECT_EQ(engine::DrivePartOf("/home/a.txt"), "/");
    EXPECT_EQ(engine::DrivePartOf("A:\\DIR\\X.TXT"), "A:\\");
    EXPECT_EQ(engine::TZipFile::StoredNameOf("/home/u/a.txt", true), "home\\u\\a.txt");
    EXPECT_EQ(engine::TZipFile::StoredNameOf("A:\\DIR\\X.TXT", true), "DIR\\X.TXT");
    EXPECT_EQ(engine::TZipFile::StoredNameOf("/home/u/a.txt", false), "a.txt");
}

}  // namespace
}  // namespace addtest
