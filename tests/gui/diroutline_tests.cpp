#include "TdirOutline.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Children texts of an item, in order.
QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A real double click: press, release, then the double click itself.
void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
    const QPoint at = tree.visualItemRect(item).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}

// A home directory holding directories and files, on a tree that shows it as a drive.
class DirTree : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir d(home.path());
        for (const char* dir : {"beta", "Alpha", "_under", "gamma", "gamma/inner", "gamma/inner/deep"}) d.mkpath(dir);
        for (const char* file : {"zfile.txt", "afile.txt", "gamma/g.txt", ".hidden"}) Touch(d.filePath(file));
        tree.SetHomePath(home.path());
        tree.SetItemSeparator("\\");
        tree.FillDrives();
    }
    QTreeWidgetItem* HomeItem() { return tree.topLevelItem(1); }

    QTemporaryDir home;
    TdirOutline tree;
};

TEST_F(DirTree, DrivesAreRootAndHomeEachHoldingAPlaceholder) {
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "/");
    EXPECT_EQ(HomeItem()->text(0), home.path());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ChildTexts(tree.topLevelItem(i)), QStringList{".."});
    EXPECT_EQ(tree.GetItemFullPath(1), "/");
    EXPECT_EQ(tree.GetItemFullPath(tree.IndexOf(HomeItem())), home.path());
}

TEST_F(DirTree, ExpandingListsSortedDirectoriesThenFilesOnlyWhenShown) {
    tree.ToggleDirectory(tree.IndexOf(HomeItem()));
    EXPECT_TRUE(HomeItem()->isExpanded());
    EXPECT_EQ(ChildTexts(HomeItem()), (QStringList{"_under", "Alpha", "beta", "gamma"}));
    EXPECT_EQ(tree.ScanPath(), home.path() + "/");
    for (int i = 0; i < HomeItem()->childCount(); ++i) EXPECT_EQ(ChildTexts(HomeItem()->child(i)), QStringList{".."});

    tree.SetShowFiles(true);  // items already read stay as they are
    EXPECT_EQ(HomeItem()->childCount(), 4);
    tree.ToggleDirectory(tree.IndexOf(HomeItem()));  // collapse: back to the placeholder
    EXPECT_FALSE(HomeItem()->isExpanded());
    EXPECT_EQ(ChildTexts(HomeItem()), QStringList{".."});
    tree.ToggleDirectory(tree.IndexOf(HomeItem()));
    // Directories first, then files, each by name as the file manager lists them.
    EXPECT_EQ(ChildTexts(HomeItem()),
              (QStringList{"_under", "Alpha", "beta", "gamma", ".hidden", "afile.txt", "zfile.txt"}));
}

TEST(DirectoryOrder, NamesAreListedAsTheFileManagerListsThem) {
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"a.txt", "B.txt"},       // case aside
        {"B.txt", "c.txt"},
        {"file2", "file10"},      // numbers by value
        {"file9.txt", "file10.txt"},
        {"Report", "report"},     // the same name to the reader: still one fixed order
        {"alpha", "alpha2"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TdirOutline::ListedBefore(c.first, c.second)) << c.first << " before " << c.second;
        EXPECT_FALSE(TdirOutline::ListedBefore(c.second, c.first)) << c.second << " after " << c.first;
    }
}

TEST_F(DirTree, SelectedDirectoryOfFilesDirectoriesAndDrives) {
    tree.SetShowFiles(true);
    tree.OpenPath(home.path() + "/gamma");
    QTreeWidgetItem* gamma = tree.currentItem();
    ASSERT_EQ(gamma->text(0), "gamma");
    EXPECT_EQ(tree.SelectedDirectory(), home.path() + "/gamma");
    tree.setCurrentItem(gamma->child(1));  // g.txt after the directory inner
    ASSERT_EQ(tree.currentItem()->text(0), "g.txt");
    EXPECT_EQ(tree.GetItemFullPath(tree.SelectedItem()), home.path() + "/gamma/g.txt");
    EXPECT_EQ(tree.SelectedDirectory(), home.path() + "/gamma");
    tree.setCurrentItem(HomeItem());
    EXPECT_EQ(tree.SelectedDirectory(), home.path());
}

TEST_F(DirTree, OpenPathExpandsAlongThePathAndStopsAtTheFirstMissingPart) {
    tree.OpenPath(home.path() + "/GAMMA/inner/deep");  // case folded when no exact match
    EXPECT_EQ(tree.SelectedDirectory(), home.path() + "/gamma/inner/deep");
    EXPECT_TRUE(HomeItem()->isExpanded());

    tree.FillDrives();
    tree.OpenPath(home.path() + "/gamma/missing/deep");
    EXPECT_EQ(tree.SelectedDirectory(), home.path() + "/gamma");

    // A second visit keeps the expanded items open.
    tree.OpenPath(home.path() + "/gamma/inner");
    EXPECT_EQ(tree.SelectedDirectory(), home.path() + "/gamma/inner");
    EXPECT_TRUE(HomeItem()->isExpanded());

    tree.FillDrives();
    tree.OpenPath("/");
    EXPECT_EQ(tree.SelectedDirectory(), "/");
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
}

TEST_F(DirTree, RefreshSelectedShowsNewDirectories) {
    tree.OpenPath(home.path());
    QDir(home.path()).mkdir("added");
    EXPECT_EQ(HomeItem()->childCount(), 4);
    tree.RefreshSelected();
    EXPECT_EQ(ChildTexts(HomeItem()), (QStringList{"_under", "added", "Alpha", "beta", "gamma"}));
}

// What is made or removed on disk shows by itself in the directories shown;
// what stays keeps its state: an expanded directory stays open, the selection stays.
TEST_F(DirTree, ShownDirectoriesFollowTheDisk) {
    tree.SetShowFiles(true);
    tree.OpenPath(home.path() + "/gamma/inner");
    QTreeWidgetItem* gamma = HomeItem()->child(3);
    ASSERT_EQ(gamma->text(0), "gamma");
    QTreeWidgetItem* inner = tree.currentItem();
    ASSERT_EQ(inner->text(0), "inner");
    QDir d(home.path());
    d.mkdir("delta");
    Touch(d.filePath("bfile.txt"));
    Touch(d.filePath("gamma/a-first.txt"));
    ASSERT_TRUE(WaitFor([&] { return ChildTexts(HomeItem()).contains("bfile.txt"); }));
    EXPECT_EQ(ChildTexts(HomeItem()),
              (QStringList{"_under", "Alpha", "beta", "delta", "gamma", ".hidden", "afile.txt", "bfile.txt", "zfile.txt"}));
    ASSERT_TRUE(WaitFor([&] { return ChildTexts(gamma).contains("a-first.txt"); }));
    EXPECT_EQ(ChildTexts(gamma), (QStringList{"inner", "a-first.txt", "g.txt"}));
    EXPECT_TRUE(gamma->isExpanded());
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_EQ(tree.currentItem(), inner);
    // The new directory is read when it is opened, like any other.
    EXPECT_EQ(ChildTexts(HomeItem()->child(3)), QStringList{".."});

    d.rmdir("delta");
    QFile::remove(d.filePath("zfile.txt"));
    ASSERT_TRUE(WaitFor([&] { return !ChildTexts(HomeItem()).contains("zfile.txt"); }));
    ASSERT_TRUE(WaitFor([&] { return !ChildTexts(HomeItem()).contains("delta"); }));
    EXPECT_EQ(tree.currentItem(), inner);

    // The last file of a directory shown goes: it is shown as an empty directory.
    QDir(home.path() + "/gamma/inner/deep").removeRecursively();
    ASSERT_TRUE(WaitFor([&] { return !inner->isExpanded(); }));
    EXPECT_EQ(ChildTexts(inner), QStringList{".."});
}

TEST_F(DirTree, KeysAndDoubleClickToggleDirectories) {
    tree.show();
    tree.setCurrentItem(HomeItem());
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Plus), int(Qt::Key_Minus)}) {
        const bool before = HomeItem()->isExpanded();
        const QString text = key == Qt::Key_Plus ? "+" : key == Qt::Key_Minus ? "-" : "\r";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&tree, &press);
        EXPECT_NE(HomeItem()->isExpanded(), before) << key;
    }
    QKeyEvent pad(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
    const bool before = HomeItem()->isExpanded();
    QApplication::sendEvent(&tree, &pad);
    EXPECT_NE(HomeItem()->isExpanded(), before);

    // Double click: a directory toggles and the owner hears of it; a file only the latter.
    tree.SetShowFiles(true);
    tree.OpenPath(home.path() + "/gamma");
    QSignalSpy doubleClicks(&tree, &QTreeWidget::itemDoubleClicked);
    QTreeWidgetItem* gamma = tree.currentItem();
    tree.scrollToItem(gamma);
    DoubleClick(tree, gamma);
    EXPECT_FALSE(gamma->isExpanded());
    EXPECT_EQ(doubleClicks.count(), 1);
    QTreeWidgetItem* file = HomeItem()->child(HomeItem()->childCount() - 1);
    ASSERT_EQ(file->childCount(), 0);
    tree.scrollToItem(file);
    DoubleClick(tree, file);
    EXPECT_EQ(doubleClicks.count(), 2);
    EXPECT_EQ(file->childCount(), 0);
}

TEST_F(DirTree, TheViewsOwnExpandArrowReadsTheDirectory) {
    HomeItem()->setExpanded(true);  // what a click on the branch arrow does
    EXPECT_EQ(HomeItem()->childCount(), 4);
    HomeItem()->setExpanded(false);
    EXPECT_EQ(ChildTexts(HomeItem()), QStringList{".."});
}

// A diskette medium with fixed contents.
class FakeDiskette : public DirectorySource {
public:
    std::map<QString, std::vector<DirectoryEntry>> dirs;
    std::vector<DirectoryEntry> Read(const QString& directory) override {
        auto it = dirs.find(directory);
        return it == dirs.end() ? std::vector<DirectoryEntry>{} : it->second;
    }
};

TEST(DisketteDrives, PathsUseTheItemSeparatorAndAnEmptyDriveStaysCollapsed) {
    TdirOutline tree;
    tree.SetItemSeparator("\\");
    tree.SetShowFiles(true);
    auto disk = std::make_shared<FakeDiskette>();
    disk->dirs["a:\\"] = {{"README.TXT", false}, {"DOS", true}};
    disk->dirs["a:\\DOS\\"] = {{"EDIT.COM", false}};
    tree.SetDisketteDrives({"A", "b"}, disk);
    const int a = tree.topLevelItemCount() - 2;
    ASSERT_EQ(tree.topLevelItem(a)->text(0), "a:");
    ASSERT_EQ(tree.topLevelItem(a + 1)->text(0), "b:");

    QTreeWidgetItem* b = tree.topLevelItem(a + 1);
    tree.ToggleDirectory(tree.IndexOf(b));
    EXPECT_FALSE(b->isExpanded());
    EXPECT_EQ(ChildTexts(b), QStringList{".."});

    tree.OpenPath("A:\\DOS");
    EXPECT_EQ(tree.SelectedDirectory(), "a:\\DOS");
    EXPECT_EQ(ChildTexts(tree.topLevelItem(a)), (QStringList{"DOS", "README.TXT"}));
    tree.setCurrentItem(tree.currentItem()->child(0));
    EXPECT_EQ(tree.GetItemFullPath(tree.SelectedItem()), "a:\\DOS\\EDIT.COM");
    EXPECT_EQ(tree.SelectedDirectory(), "a:\\DOS");
    tree.setCurrentItem(tree.topLevelItem(a));
    EXPECT_EQ(tree.SelectedDirectory(), "a:");
}

TEST(HostDirectories, AnUnreadableDirectoryGivesNoEntries) {
    HostDirectorySource source;
    EXPECT_TRUE(source.Read("/nonexistent/really/not/here").empty());
}

}  // namespace
