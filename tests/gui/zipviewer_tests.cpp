/*
 * Builds a TzipViewer tree from lists of entry names held in a fake catalogue and checks the
 * tree's shape, navigation, signals and prefix search. The catalogue goes in through SetZipFile,
 * ReadFileNames turns its names into items, and Shape flattens the result into one string to
 * compare. A second, deliberately simple build made of RefNode values serves as the yardstick for
 * random names. Items are numbered from 1 in display order, and 0 means no item.
 */
#include "FakeCatalog.h"
#include "LinkMark.h"
#include "TzipViewer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The tree as lines "level text data" in display order: one string shows the whole shape.
std::string Shape(const TQueltOutline& tree) {
    // Top-level items have level 1, hence the minus one for the indent. Data is printed only for
    // items without children, so a directory's data never takes part in a comparison.
    std::string out;
    for (int i = 1; i <= tree.ItemCount(); ++i) {
        out += std::string(static_cast<size_t>(tree.ItemLevel(i) - 1) * 2, ' ') + tree.ItemText(i).toStdString();
        if (!tree.HasItems(i)) out += "=" + std::to_string(tree.ItemData(i));
        out += "\n";
    }
    return out;
}

// The tree owns the catalogue; the raw pointer is taken before the move so that a test can still
// change the fake or read its counters afterwards.
struct Viewer {
    TzipViewer tree;
    FakeCatalog* catalog;
    explicit Viewer(std::vector<std::string> names) {
        auto fake = std::make_unique<FakeCatalog>(std::move(names));
        catalog = fake.get();
        tree.SetZipFile(std::move(fake));
        tree.ReadFileNames();
    }
};

struct ShapeCase {
    const char* title;
    std::vector<std::string> names;
    const char* shape;
};

class ArchiveTreeShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ArchiveTreeShape, BuildsTheExpectedTree) {
    Viewer v(GetParam().names);
    EXPECT_EQ(Shape(v.tree), GetParam().shape);
}

// The titles become part of the test names, so each must be unique and made of letters, digits or
// underscores. The numbers in the shapes are positions in the name list, and directory entries use
// one up too: after "docs\\" at 0, "docs\\a.txt" has 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveTreeShape,
    testing::Values(
        // Names keep their case; one directory item serves every spelling of it,
        // as the engine's directory commands match it.
        ShapeCase{"CaseOfDirectoriesIsFoldedNamesKeepTheirs", {"A\\B.TXT", "a\\c.txt"}, "A\n  B.TXT=0\n  c.txt=1\n"},
        ShapeCase{"DirectoryEntriesAddNoItem", {"docs\\"}, ""},
        ShapeCase{"DirectoryEntryThenFile", {"docs\\", "docs\\a.txt"}, "docs\n  a.txt=1\n"},
        ShapeCase{"SubdirectoriesSortedBeforeFiles",
                  {"x\\z\\1", "x\\b\\2", "x\\f"},
                  "x\n  b\n    2=1\n  z\n    1=0\n  f=2\n"},
        ShapeCase{"FileItemBecomesDirectory", {"readme", "readme\\x.txt"}, "readme\n  x.txt=1\n"},
        // '_' sorts after the letters once they are upper-cased
        ShapeCase{"TopLevelDirectoriesSortedByUpperCase",
                  {"zeta.txt", "b\\1", "_x\\3", "a\\2", "Alpha.txt"},
                  "a\n  2=3\nb\n  1=1\n_x\n  3=2\nzeta.txt=0\nAlpha.txt=4\n"},
        ShapeCase{"FilesKeepCatalogueOrder", {"d\\c", "d\\a", "d\\b"}, "d\n  c=0\n  a=1\n  b=2\n"},
        ShapeCase{"DuplicateNamesBothShown", {"same.txt", "SAME.TXT"}, "same.txt=0\nSAME.TXT=1\n"},
        ShapeCase{"NonAsciiLettersKeepTheirCase", {"Ärger\\Ö.txt"}, "Ärger\n  Ö.txt=0\n"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.title); });

TEST(ArchiveTree, OutlineContractOnTheBuiltTree) {
    Viewer v({"x\\z\\1", "x\\b\\2", "x\\f", "top"});
    v.tree.SetItemSeparator("\\");
    // 1 x, 2 b, 3 2, 4 z, 5 1, 6 f, 7 top
    ASSERT_EQ(v.tree.ItemCount(), 7);
    EXPECT_EQ(v.tree.GetFirstChild(1), 2);
    // The next child is the next sibling, so a whole subtree is skipped: from b (2) past its file
    // (3) to z (4), and from x (1) straight to top (7). The last sibling, f (6), gives 0.
    EXPECT_EQ(v.tree.GetNextChild(2), 4);
    EXPECT_EQ(v.tree.GetNextChild(4), 6);
    EXPECT_EQ(v.tree.GetNextChild(6), 0);
    EXPECT_EQ(v.tree.GetNextChild(1), 7);
    EXPECT_EQ(v.tree.GetFirstChild(6), 0);
    EXPECT_EQ(v.tree.GetItemFullPath(5), "x\\z\\1");
    EXPECT_EQ(v.tree.ItemLevel(5), 3);
    EXPECT_EQ(v.tree.ItemData(1), 0);
    for (int i = 1; i <= v.tree.ItemCount(); ++i)
        if (v.tree.HasItems(i)) {
            EXPECT_TRUE(v.tree.IsItemExpanded(i)) << i;
        }
}

TEST(ArchiveTree, ReportsStatusAndProgressWhileReading) {
    for (const size_t n : {size_t{0}, size_t{3}, size_t{250}}) {
        TzipViewer tree;
        std::vector<std::string> names;
        for (size_t i = 0; i < n; ++i) names.push_back("f" + std::to_string(i));
        tree.SetZipFile(std::make_unique<FakeCatalog>(names));
        // The spies must be attached before ReadFileNames, or the signals sent during reading
        // would be missed.
        QSignalSpy status(&tree, &TzipViewer::StatusMessage);
        QSignalSpy progress(&tree, &TzipViewer::Progress);
        tree.ReadFileNames();
        ASSERT_EQ(status.count(), 2);
        EXPECT_EQ(status.at(0).at(1).toString(), "Reading file names...");
        EXPECT_EQ(status.at(1).at(1).toString(), "");
        EXPECT_EQ(status.at(0).at(0).value<TzipViewer*>(), &tree);
        ASSERT_GE(progress.count(), 1);
        EXPECT_EQ(progress.last().at(1).toUInt(), 0u);
        for (const auto& call : progress) EXPECT_LE(call.at(1).toUInt(), 100u);
        // With no names a single progress signal is enough, and the index count() - 2 would then
        // be negative.
        if (n > 0) {
            EXPECT_EQ(progress.at(progress.count() - 2).at(1).toUInt(), 100u);
        }
    }
}

TEST(ArchiveTree, EngineEventsAreForwardedWithTheViewerAsSender) {
    TzipViewer tree;
    auto fake = std::make_unique<FakeCatalog>();
    FakeCatalog* catalog = fake.get();
    tree.SetZipFile(std::move(fake));
    // SetZipFile has to connect the viewer to the catalogue's events; the calls below go through
    // this pointer, so the test stops here if it is null.
    ASSERT_NE(catalog->events, nullptr);
    QSignalSpy progress(&tree, &TzipViewer::Progress);
    QSignalSpy overall(&tree, &TzipViewer::OverAllProgress);
    QSignalSpy status(&tree, &TzipViewer::StatusMessage);
    catalog->events->OnProgress(42);
    catalog->events->OnOverallProgress(7);
    catalog->events->OnStatusMessage("Extracting: a.txt");
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(1).toUInt(), 42u);
    EXPECT_EQ(overall.at(0).at(1).toUInt(), 7u);
    EXPECT_EQ(status.at(0).at(1).toString(), "Extracting: a.txt");
    EXPECT_EQ(progress.at(0).at(0).value<TzipViewer*>(), &tree);
}

TEST(ArchiveTree, FilenameSetterOpensClosesAndKeepsTheTreeOnFailure) {
    Viewer v({"old.txt"});
    // From here on only "good.zip" opens, and the changed names reach the tree only when an open
    // succeeds and they are read again.
    v.catalog->openable = {"good.zip"};
    v.catalog->names = {"new\\one.txt"};
    v.tree.SetFilename("bad.zip");
    // The name is kept even though the open failed, which is why repeating it below counts as no
    // change.
    EXPECT_EQ(v.tree.Filename(), "bad.zip");
    EXPECT_EQ(Shape(v.tree), "old.txt=0\n");  // a failed open keeps the old tree
    v.tree.SetFilename("bad.zip");               // same name: nothing happens
    EXPECT_EQ(v.catalog->opened.size(), 1u);
    v.tree.SetFilename("good.zip");
    EXPECT_EQ(Shape(v.tree), "new\n  one.txt=0\n");
    v.tree.SetFilename("");
    EXPECT_EQ(v.catalog->closes, 1);
    EXPECT_EQ(Shape(v.tree), "new\n  one.txt=0\n");  // closing does not clear
}

TEST(ArchiveTree, LocateItemSearchesItemTextsInDisplayOrder) {
    // display order: 1 docs, 2 readme.1st, 3 report.txt, 4 main.c, 5 Readme.txt, 6 other
    Viewer v({"docs\\readme.1st", "docs\\report.txt", "docs\\main.c", "README.TXT", "other"});
    // With true the search starts at the first item, with false after the selected one. The prefix
    // is matched without regard to case: "RE" finds 2, then 3, and "readme" passes over main.c (4)
    // to reach README.TXT (5).
    v.tree.LocateItem("RE", true);
    EXPECT_EQ(v.tree.SelectedItem(), 2);
    v.tree.LocateItem("RE", false);
    EXPECT_EQ(v.tree.SelectedItem(), 3);
    v.tree.LocateItem("readme", false);
    EXPECT_EQ(v.tree.SelectedItem(), 5);
    v.tree.LocateItem("readme", false);  // no later match: the selection stays
    EXPECT_EQ(v.tree.SelectedItem(), 5);
    v.tree.LocateItem("", false);  // empty prefix: the next item
    EXPECT_EQ(v.tree.SelectedItem(), 6);
    v.tree.LocateItem("", true);
    EXPECT_EQ(v.tree.SelectedItem(), 1);
    v.tree.LocateItem("docs\\", true);  // only an item's own text is matched
    EXPECT_EQ(v.tree.SelectedItem(), 1);

    TzipViewer empty;
    empty.LocateItem("x", true);
    EXPECT_EQ(empty.SelectedItem(), 0);
}

// The tree built by plain linear scans, as the ordering rules state them; the
// indexed build must give exactly the same tree.
struct RefNode {
    // A node without children counts as a file; it becomes a directory as soon as it gets a child,
    // and its data is then no longer shown.
    std::string text;
    int data = 0;
    std::vector<RefNode> children;
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// A file of the same name matches too, which is how "readme" turns into a directory when
// "readme\\x.txt" follows. The returned pointer holds only until this sibling list changes.
RefNode* RefFindOrAdd(std::vector<RefNode>& siblings, const std::string& comp) {
    for (RefNode& n : siblings)
        if (Upper(n.text) == Upper(comp)) return &n;
    // The scan stops at the first file or the first directory that sorts later. With b and
    // zeta.txt present, _x passes b and lands before zeta.txt, while a goes in front of b. A
    // directory that was once a file stays where it stood, so the run need not be sorted.
    size_t pos = 0;
    while (pos < siblings.size() && !siblings[pos].children.empty() && Upper(siblings[pos].text) <= Upper(comp)) ++pos;
    return &*siblings.insert(siblings.begin() + static_cast<long>(pos), RefNode{comp, 0, {}});
}

void RefAdd(std::vector<RefNode>& top, const std::string& path, int data) {
    // Returning before any directory is added ensures that each new directory node gets a child in
    // the same call; a childless one would be taken for a file.
    if (path.empty() || path.back() == '\\') return;
    std::vector<RefNode>* siblings = &top;
    size_t start = 0;
    // For "x\\b\\2" the cuts fall at 1 and 3, leaving start at 4 and "2" as the file name.
    for (size_t cut; (cut = path.find('\\', start)) != std::string::npos; start = cut + 1) {
        RefNode* dir = RefFindOrAdd(*siblings, path.substr(start, cut - start));
        siblings = &dir->children;
    }
    // Files are appended without a look-up, so duplicates stay and catalogue order is kept.
    siblings->push_back(RefNode{path.substr(start), data, {}});
}

void RefShape(const std::vector<RefNode>& nodes, int level, std::string& out) {
    for (const RefNode& n : nodes) {
        out += std::string(static_cast<size_t>(level) * 2, ' ') + n.text;
        if (n.children.empty()) out += "=" + std::to_string(n.data);
        out += "\n";
        RefShape(n.children, level + 1, out);
    }
}

TEST(ArchiveTree, IndexedBuildMatchesLinearScansOnRandomNames) {
    // Few distinct components, so names collide, files turn into directories and
    // unsorted runs of directories arise.
    const std::vector<std::string> parts = {"a", "B", "c", "_d", "ab", "Z", "a.txt", "b.c"};
    // The fixed seed gives the same names on every run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i) {
            std::string name;
            const int depth = 1 + static_cast<int>(rng() % 4);
            for (int d = 0; d < depth; ++d) name += (d ? "\\" : "") + parts[rng() % parts.size()];
            // About one name in ten becomes a directory entry, which adds no item but still takes
            // an index.
            if (rng() % 10 == 0) name += "\\";
            names.push_back(name);
        }
        Viewer v(names);
        std::vector<RefNode> top;
        for (size_t i = 0; i < names.size(); ++i) RefAdd(top, names[i], static_cast<int>(i));
        std::string expected;
        RefShape(top, 0, expected);
        ASSERT_EQ(Shape(v.tree), expected) << "round " << round;
    }
}

TEST(ArchiveTree, AddPathItemAfterABuildExtendsTheSameTree) {
    Viewer v({"x\\b\\1", "x\\f"});
    v.tree.AddPathItem("x\\a\\2", 5);
    v.tree.AddPathItem("y.txt", 6);
    EXPECT_EQ(Shape(v.tree), "x\n  a\n    2=5\n  b\n    1=0\n  f=1\ny.txt=6\n");
    // This removes x with all below it, so the next call must create a new x rather than use a
    // remembered item that is gone. As a directory, the new x goes before y.txt.
    v.tree.Delete(1);  // a change from outside: the next insertion looks afresh
    v.tree.AddPathItem("x\\c", 7);
    EXPECT_EQ(Shape(v.tree), "x\n  c=7\ny.txt=6\n");
}

}  // namespace

namespace {

// A link entry's item is marked with where it leads (shown after its text,
// which stays the entry's title for every look-up); one whose target cannot
// be read is marked alone; every other item has no mark.
TEST(ArchiveTree, LinkItemsAreMarkedWithWhereTheyLead) {
    auto fake = std::make_unique<FakeCatalog>(std::vector<std::string>{"d\\data.txt", "d\\to-file", "d\\to-dir", "locked"});
    // The keys are catalogue positions, and the empty target of entry 3 stands for one that cannot
    // be read.
    fake->links = {{1, "data.txt"}, {2, "../elsewhere"}, {3, ""}};
    TzipViewer tree;
    tree.SetZipFile(std::move(fake));
    tree.ReadFileNames();
    const struct {
        const char* path;
        bool marked;
        const char* shown;
    } cases[] = {{"d\\data.txt", false, "data.txt"},
                 {"d\\to-file", true, "to-file \u2192 data.txt"},
                 {"d\\to-dir", true, "to-dir \u2192 ../elsewhere"},
                 {"locked", true, "locked"},
                 {"d", false, "d"}};
    for (const auto& c : cases) {
        int item = 0;
        for (int i = 1; i <= tree.ItemCount(); ++i)
            if (tree.GetItemFullPath(i) == QString::fromUtf8(c.path)) item = i;
        ASSERT_NE(item, 0) << c.path;
        const QVariant target = tree.ItemAt(item)->data(0, TzipViewer::kLinkTargetRole);
        // An unreadable target and an unmarked item both give an empty string; only isValid tells
        // "locked" from "d\\data.txt".
        EXPECT_EQ(target.isValid(), c.marked) << c.path;
        EXPECT_EQ(LinkShownText(tree.ItemText(item), target.toString()), QString::fromUtf8(c.shown)) << c.path;
    }
    tree.LocateItem(QStringLiteral("to-f"), true);
    EXPECT_EQ(tree.GetItemFullPath(tree.SelectedItem()), "d\\to-file");
}

}  // namespace
