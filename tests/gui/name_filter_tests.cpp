// The filter of the archive window: which names it lets through, and the
// archive tree narrowed by it.
#include "FakeCatalog.h"
#include "NameFilter.h"
#include "TzipViewer.h"

#include <gtest/gtest.h>

namespace {

// One row of the matching table. `title` becomes the end of the generated test's name, so it must
// be unique among the rows and hold only letters and digits.
struct FilterCase {
    const char* title;
    const char* filter;
    const char* name;
    bool matches;
};

// The fixture holds nothing of its own; each row builds a fresh filter, so the rows can run in any
// order.
class NameFilterMatching : public testing::TestWithParam<FilterCase> {};

// Both texts are read as UTF-8, which the "ÄRGER" row needs: read byte by byte as Latin-1, its
// umlaut would become two characters.
TEST_P(NameFilterMatching, LetsThroughWhatItShould) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(NameFilter(QString::fromUtf8(c.filter)).Matches(QString::fromUtf8(c.name)), c.matches);
}

// A part without `*` or `?` is looked for anywhere in the name, while a part with one has to cover
// the name from end to end: "*.txt" refuses "notes.txt~". In "StarsBacktrack" the first b found in
// "xaxbxbxc" has no c right after it, so the last star must stretch over "xbx". Without trimming,
// " *.gz " would ask for a name that begins and ends with a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFilterMatching,
    testing::Values(
        FilterCase{"EmptyLetsAllThrough", "", "anything", true},
        FilterCase{"BlankLetsAllThrough", "  ", "anything", true},
        FilterCase{"TextAnywhereInTheName", "port", "my_report_1.txt", true},
        FilterCase{"TextOfAnyCase", "REPORT", "my_Report_1.txt", true},
        FilterCase{"CaseOfOtherScripts", "ÄRGER", "ärger.txt", true},
        FilterCase{"TextNotInTheName", "doc", "readme.txt", false},
        FilterCase{"MaskMatchesTheWholeName", "*.txt", "notes.txt", true},
        FilterCase{"MaskIsNotAPart", "*.txt", "notes.txt~", false},
        FilterCase{"MaskOfAnyCase", "*.TXT", "notes.txt", true},
        FilterCase{"QuestionMarkIsOneCharacter", "file?.c", "file1.c", true},
        FilterCase{"QuestionMarkIsNotTwo", "file?.c", "file12.c", false},
        FilterCase{"StarsBacktrack", "*a*b*c", "xaxbxbxc", true},
        FilterCase{"StarsNeedTheirParts", "*a*b*c", "xaxbxbx", false},
        FilterCase{"StarAloneMatchesEmpty", "*", "", true},
        FilterCase{"SeveralPartsAnyMatches", "*.gz;read", "readme", true},
        FilterCase{"SeveralPartsNoneMatches", "*.gz;read", "notes.txt", false},
        FilterCase{"PartsAreTrimmed", " *.gz ; read ", "a.tar.gz", true}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.title); });

// The tree as "text" lines of the items the filter leaves in sight, indented by level.
std::string ShownShape(const TzipViewer& tree) {
    std::string out;
    // Items are numbered from 1, and hidden ones keep their numbers, so the loop runs over all of
    // them and skips the filtered ones.
    for (int i = 1; i <= tree.ItemCount(); ++i) {
        if (tree.FilteredOut(tree.ItemAt(i))) continue;
        // Level 1 gets no indent and each deeper level two more spaces, so "notes.txt" on level 3
        // stands after four.
        out += std::string(static_cast<size_t>(tree.ItemLevel(i) - 1) * 2, ' ') + tree.ItemText(i).toStdString() + "\n";
    }
    return out;
}

// `shown` is the whole expected output of ShownShape, with a line break after the last item too.
struct TreeFilterCase {
    const char* title;
    const char* filter;
    const char* shown;
};

class ArchiveTreeFilter : public testing::TestWithParam<TreeFilterCase> {
protected:
    // The catalog is moved into the tree, which owns it from then on. It must be set before
    // ReadFileNames, which builds the items from it.
    void SetUp() override {
        auto catalog = std::make_unique<FakeCatalog>(std::vector<std::string>{
            "docs\\guide.txt", "docs\\old\\notes.txt", "docs\\old\\report.doc", "src\\main.c", "src\\util.c",
            "README.TXT"});
        tree.SetZipFile(std::move(catalog));
        tree.ReadFileNames();
    }
    TzipViewer tree;
};

TEST_P(ArchiveTreeFilter, ShowsTheMatchesAndTheDirectoriesAboveThem) {
    tree.ApplyFilter(NameFilter(QString::fromLatin1(GetParam().filter)));
    EXPECT_EQ(ShownShape(tree), GetParam().shown);
    // Six files plus the directories docs, old and src.
    EXPECT_EQ(tree.ItemCount(), 9);  // the items stay, numbered as before
}

// Directories come before files on each level, so "old" precedes "guide.txt" although the catalog
// lists the guide first. The filter "old" shows nothing because neither a directory's own name nor
// the path of a file counts as a match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveTreeFilter,
    testing::Values(TreeFilterCase{"Everything", "",
                                   "docs\n  old\n    notes.txt\n    report.doc\n  guide.txt\nsrc\n  main.c\n  "
                                   "util.c\nREADME.TXT\n"},
                    TreeFilterCase{"DeepMatchKeepsItsDirectories", "notes", "docs\n  old\n    notes.txt\n"},
                    TreeFilterCase{"MaskOverEveryLevel", "*.txt", "docs\n  old\n    notes.txt\n  guide.txt\nREADME.TXT\n"},
                    TreeFilterCase{"DirectoryNamesAloneShowNothing", "old", ""},
                    TreeFilterCase{"NothingMatches", "zzz", ""}),
    [](const testing::TestParamInfo<TreeFilterCase>& info) { return std::string(info.param.title); });

// One filter after another: what an earlier one hid comes back, however deep.
TEST_F(ArchiveTreeFilter, ANewFilterReplacesTheLastOne) {
    // The order matters: "zzz" hides everything, and "notes" then has to bring back an item two
    // directories down. The closing empty filter must restore the full tree.
    for (const char* filter : {"main", "zzz", "notes", "*.c", "report", ""}) {
        SCOPED_TRACE(filter);
        tree.ApplyFilter(NameFilter(QString::fromLatin1(filter)));
        // The reference is a tree that has seen no filter but this one, so anything left over from
        // earlier rounds shows as a difference.
        TzipViewer fresh;
        fresh.SetZipFile(std::make_unique<FakeCatalog>(std::vector<std::string>{
            "docs\\guide.txt", "docs\\old\\notes.txt", "docs\\old\\report.doc", "src\\main.c", "src\\util.c",
            "README.TXT"}));
        fresh.ReadFileNames();
        fresh.ApplyFilter(NameFilter(QString::fromLatin1(filter)));
        EXPECT_EQ(ShownShape(tree), ShownShape(fresh));
    }
}

// A selected item the filter hides is no longer selected; the search passes
// over hidden items; a rebuilt tree keeps the filter.
TEST_F(ArchiveTreeFilter, SelectionSearchAndRebuildFollowTheFilter) {
    // Counting from 1: docs, old, notes.txt, report.doc. A TEST_F on this parameterised fixture
    // has no parameter, so GetParam() must not be called here.
    tree.SetSelectedItem(4);  // report.doc
    tree.ApplyFilter(NameFilter(QStringLiteral("*.txt;*.c")));
    // 0 stands for no selection, as item numbers start at 1.
    EXPECT_EQ(tree.SelectedItem(), 0);
    tree.LocateItem(QStringLiteral("re"), true);
    EXPECT_EQ(tree.ItemText(tree.SelectedItem()), "README.TXT");  // not report.doc before it
    // "main.c" is item 7 and the current selection item 9, so the search also reaches items above
    // the selection.
    tree.LocateItem(QStringLiteral("m"), true);
    EXPECT_EQ(tree.ItemText(tree.SelectedItem()), "main.c");
    // Reading the names again builds new items; only report.doc may be missing afterwards, though
    // no filter is applied again.
    tree.ReadFileNames();
    EXPECT_EQ(ShownShape(tree), "docs\n  old\n    notes.txt\n  guide.txt\nsrc\n  main.c\n  util.c\nREADME.TXT\n");
}

}  // namespace
