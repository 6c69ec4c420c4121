// The archive window's pane of the archive: the splitter beside the directory
// tree and the header over both, the details view and the filter, over the
// stand-in engine in a frame.
#include "ArchiveDetailsModel.h"
#include "ArchiveDetailsView.h"
#include "FakeEngine.h"
#include "test_support/scoped_environment.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"
#include "WaitFor.h"
#include "test_support/box_recorder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace {

class ArchivePane : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
        path = dir.filePath("pane.zip");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchive& a = FakeArchives()[path.toStdString()];
        a.names = {"docs\\readme.txt", "docs\\guide.txt", "src\\main.c", "README"};
        a.entries.assign(a.names.size(), EntryInfo{});
        form.resize(1400, 900);
        form.show();
    }
    void TearDown() override {
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }
    TMDIChild* Open() {
        TMDIChild* window = form.OpenArchiveWindow(path, false);
        EXPECT_NE(window, nullptr);
        QCoreApplication::processEvents();
        return window;
    }
    static QSplitter* Splitter(TMDIChild* window) { return window->findChild<QSplitter*>("TreeSplitter"); }
    static QHeaderView* Header(TMDIChild* window) { return window->findChild<QHeaderView*>("Header1"); }
    static double Share(TMDIChild* window) {
        const QList<int> sizes = Splitter(window)->sizes();
        return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
    }
    static int ArchivePaneWidth(TMDIChild* window) { return window->findChild<QWidget*>("CtrlZipFilePanel")->width(); }

    QTemporaryDir dir;
    QString path;
    TMainForm form;
    test_support::BoxRecorder boxes;
};

// A maximised window gives the archive pane its share of the wider window, not
// the pixels it had; the header's first section spans the pane either way.
TEST_F(ArchivePane, TheArchiveKeepsItsShareOfTheWidthWhenMaximised) {
    const struct {
        int16_t savedShare;  // per mille; 0 for none saved yet
        double share;
    } cases[] = {{0, 270.0 / 594}, {700, 0.7}, {250, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedShare);
        Settings().ArchiveShare = c.savedShare;
        TMDIChild* window = Open();
        ASSERT_NE(window, nullptr);
        EXPECT_NEAR(Share(window), c.share, 0.02);
        const int normal = ArchivePaneWidth(window);
        window->parentWidget()->showMaximized();
        QCoreApplication::processEvents();
        EXPECT_NEAR(Share(window), c.share, 0.02);
        EXPECT_GT(ArchivePaneWidth(window), normal * 3 / 2);
        EXPECT_EQ(Header(window)->sectionSize(0), ArchivePaneWidth(window) + Splitter(window)->handleWidth());
        delete window->parentWidget();
    }
}

// Dragging the splitter's handle moves the header's border with it, and
// dragging the header's border moves the splitter.
TEST_F(ArchivePane, TheSplitterAndTheHeaderFollowEachOther) {
    TMDIChild* window = Open();
    ASSERT_NE(window, nullptr);
    QSplitterHandle* handle = Splitter(window)->handle(1);
    const int before = ArchivePaneWidth(window);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(120, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(120, 0));
    QCoreApplication::processEvents();
    EXPECT_NEAR(ArchivePaneWidth(window), before + 120, 2);
    EXPECT_EQ(Header(window)->sectionSize(0), ArchivePaneWidth(window) + Splitter(window)->handleWidth());

    Header(window)->resizeSection(0, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(ArchivePaneWidth(window) + Splitter(window)->handleWidth(), 200);
    EXPECT_EQ(Header(window)->sectionSize(0), 200);
}

// Closing a window keeps its share for the next one, which starts with it.
TEST_F(ArchivePane, TheShareOfAClosedWindowIsTheNextWindowsShare) {
    TMDIChild* first = Open();
    ASSERT_NE(first, nullptr);
    const QList<int> sizes = Splitter(first)->sizes();
    Splitter(first)->setSizes({(sizes[0] + sizes[1]) * 2 / 3, (sizes[0] + sizes[1]) / 3});
    QCoreApplication::processEvents();
    const int section0 = Header(first)->sectionSize(0);
    ASSERT_TRUE(first->parentWidget()->close());
    EXPECT_NEAR(Settings().ArchiveShare, 667, 3);
    EXPECT_EQ(Settings().Section0, section0);

    TMDIChild* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(Share(second), 2.0 / 3, 0.02);
}

// ---- the details view

// Five entries unlike in every column: a folder entry, files made on MS-DOS and
// on Unix, an exact and a DOS time, a comment, stored and deflated.
FakeArchive DetailsArchive() {
    FakeArchive a;
    a.names = {"docs\\readme.txt", "docs\\guide.txt", "src\\main.c", "README", "docs\\"};
    a.entries.resize(5);
    EntryInfo& readme = a.entries[0];
    readme = EntryInfo{1200, 480, 0x20, 8, 0, static_cast<uint16_t>(((1996 - 1980) << 9) | (2 << 5) | 14),
                       static_cast<uint16_t>((13 << 11) | (45 << 5) | 10), "the readme"};
    readme.crc = 0x1A2B3C4D;
    readme.modified = 824305510;  // the stamp's reading; shown as the stamp
    EntryInfo& guide = a.entries[1];
    guide = EntryInfo{50, 60, 0x21, 0, 0, static_cast<uint16_t>(((2001 - 1980) << 9) | (9 << 5) | 1), 0, ""};
    guide.crc = 0xFFFFFFFF;
    guide.modified = 999302400;
    EntryInfo& main = a.entries[2];
    main = EntryInfo{300000, 100000, 0, 8, 0x2, 0, 0, ""};
    main.hostSystem = 3;
    main.unixMode = 0100755;
    main.crc = 0x00000001;
    main.modified = 1614834367;  // 2021-03-04 05:06:07 UTC
    main.exactTime = true;
    EntryInfo& top = a.entries[3];
    top.hostSystem = 3;
    top.unixMode = 0100600;
    top.flags = 1;  // encrypted
    top.crc = 0x80000000;
    EntryInfo& folder = a.entries[4];
    folder.hostSystem = 3;
    folder.unixMode = 040755;
    folder.attributes = 0x10;
    return a;
}

class DetailsModel : public testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FakeArchives()["details.zip"] = DetailsArchive();
        ASSERT_TRUE(engine.Open("details.zip"));
        model.Load(&engine);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    QString Text(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    std::vector<int> Order() const {
        std::vector<int> order;
        for (int row = 0; row < model.rowCount(); ++row) order.push_back(model.EntryAt(row));
        return order;
    }

    ScopedEnvironment utc{"TZ", "UTC"};
    FakeEngine engine;
    ArchiveDetailsModel model;
};

// Every entry's row in the catalogue's order, with the texts of its columns.
TEST_F(DetailsModel, OneRowPerEntryWithTheTextsOfItsColumns) {
    tzset();
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), ArchiveDetailsModel::ColumnCount);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
    const QStringList rows[] = {
        {"readme.txt", "docs", "1,200", "480", "60.0%", "Deflated(N)", "2/14/96 1:45 PM", "----a--", "1A2B3C4D", "*"},
        {"guide.txt", "docs", "50", "60", "-20.0%", "Stored", "9/1/01 12:00 AM", "-r--a--", "FFFFFFFF", ""},
        {"main.c", "src", "300,000", "100,000", "66.7%", "Deflated(X)", "3/4/21 5:06 AM", "-rwxr-xr-x", "00000001", ""},
        {"README", "", "0", "0", "", "Stored", "", "*-rw-------", "80000000", ""},
        {"docs", "", "0", "0", "", "Stored", "", "drwxr-xr-x", "00000000", ""},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        QStringList texts;
        for (int column = 0; column < ArchiveDetailsModel::ColumnCount; ++column) texts << Text(row, column);
        EXPECT_EQ(texts, rows[row]);
    }
    EXPECT_EQ(model.data(model.index(0, ArchiveDetailsModel::Comment), Qt::ToolTipRole).toString(), "the readme");
    EXPECT_EQ(model.data(model.index(2, ArchiveDetailsModel::Name), Qt::ToolTipRole).toString(), "src/main.c");
    EXPECT_EQ(model.headerData(ArchiveDetailsModel::Size, Qt::Horizontal).toString(), "Size");
}

// Link entries carry the link mark and, after their names, where they lead;
// the filter and the name sort go by the name alone.
TEST(DetailsLinks, LinkRowsAreMarkedWithWhereTheyLead) {
    FakeArchive a;
    a.names = {"docs\\to-guide", "docs\\locked", "plain"};
    a.entries.resize(3);
    a.links = {{0, "guide.txt"}, {1, ""}};
    FakeArchives()["links.zip"] = a;
    FakeEngine engine;
    ASSERT_TRUE(engine.Open("links.zip"));
    ArchiveDetailsModel model;
    model.Load(&engine);
    const struct {
        const char* shown;
        bool marked;
    } rows[] = {{"to-guide \u2192 guide.txt", true}, {"locked", true}, {"plain", false}};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex name = model.index(row, ArchiveDetailsModel::Name);
        EXPECT_EQ(model.data(name).toString(), QString::fromUtf8(rows[row].shown)) << row;
        EXPECT_EQ(model.data(name, Qt::DecorationRole).isValid(), rows[row].marked) << row;
        EXPECT_FALSE(model.data(model.index(row, ArchiveDetailsModel::Folder), Qt::DecorationRole).isValid()) << row;
    }
    model.SetFilter(NameFilter(QStringLiteral("*.txt")));
    EXPECT_EQ(model.rowCount(), 0);  // "guide.txt" is where a link leads, not its name
    model.SetFilter(NameFilter());
    model.sort(ArchiveDetailsModel::Name);
    EXPECT_EQ(model.EntryAt(0), 1);
    EXPECT_EQ(model.EntryAt(2), 0);
    FakeArchives().erase("links.zip");
}

struct SortCase {
    ArchiveDetailsModel::Column column;
    std::vector<int> ascending;  // entries; descending is the reverse but for equal values
    std::vector<int> descending;
};

class DetailsSorting : public DetailsModel, public testing::WithParamInterface<SortCase> {};

// By the value, not by its text (60 after 480 as a number, -20% before 60%);
// equal values keep the catalogue's order either way.
TEST_P(DetailsSorting, SortsByTheValueBothWays) {
    model.sort(GetParam().column, Qt::AscendingOrder);
    EXPECT_EQ(Order(), GetParam().ascending);
    model.sort(GetParam().column, Qt::DescendingOrder);
    EXPECT_EQ(Order(), GetParam().descending);
    model.sort(-1);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DetailsSorting,
    testing::Values(SortCase{ArchiveDetailsModel::Name, {4, 1, 2, 3, 0}, {0, 3, 2, 1, 4}},
                    SortCase{ArchiveDetailsModel::Folder, {4, 3, 1, 0, 2}, {2, 0, 1, 3, 4}},
                    SortCase{ArchiveDetailsModel::Size, {3, 4, 1, 0, 2}, {2, 0, 1, 3, 4}},
                    SortCase{ArchiveDetailsModel::Packed, {3, 4, 1, 0, 2}, {2, 0, 1, 3, 4}},
                    SortCase{ArchiveDetailsModel::Ratio, {3, 4, 1, 0, 2}, {2, 0, 1, 3, 4}},
                    SortCase{ArchiveDetailsModel::Method, {1, 3, 4, 0, 2}, {2, 0, 1, 3, 4}},
                    SortCase{ArchiveDetailsModel::Modified, {3, 4, 0, 1, 2}, {2, 1, 0, 3, 4}},
                    SortCase{ArchiveDetailsModel::Attributes, {0, 1, 4, 3, 2}, {2, 3, 4, 1, 0}},
                    SortCase{ArchiveDetailsModel::Crc, {4, 2, 0, 3, 1}, {1, 3, 0, 2, 4}},
                    SortCase{ArchiveDetailsModel::Comment, {1, 2, 3, 4, 0}, {0, 1, 2, 3, 4}}),
    [](const testing::TestParamInfo<SortCase>& info) {
        return ArchiveDetailsModel().headerData(info.param.column, Qt::Horizontal).toString().toStdString();
    });

// The filter narrows the rows in the sort chosen; each entry finds its row.
TEST_F(DetailsModel, TheFilterNarrowsTheSortedRows) {
    model.sort(ArchiveDetailsModel::Size, Qt::DescendingOrder);
    model.SetFilter(NameFilter(QStringLiteral("*.txt;main")));
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(model.RowOf(0), 1);
    EXPECT_EQ(model.RowOf(3), -1);
    EXPECT_EQ(model.EntryAt(3), -1);
    model.sort(ArchiveDetailsModel::Name, Qt::AscendingOrder);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0}));
    model.SetFilter(NameFilter());
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 2, 3, 0}));
    // A catalogue read again keeps both.
    model.SetFilter(NameFilter(QStringLiteral("read")));
    model.Load(&engine);
    EXPECT_EQ(Order(), (std::vector<int>{3, 0}));
}

struct ModeCase {
    uint32_t mode;
    const char* text;
};

TEST(UnixModeText, WritesTheModeAsLsDoes) {
    const ModeCase cases[] = {{0100644, "-rw-r--r--"}, {0104755, "-rwsr-xr-x"}, {0041777, "drwxrwxrwt"},
                              {0120777, "lrwxrwxrwx"}, {0102644, "-rw-r-Sr--"}, {0101644, "-rw-r--r-T"},
                              {0010600, "prw-------"}, {0000000, "----------"}};
    for (const ModeCase& c : cases) EXPECT_EQ(UnixModeText(c.mode), c.text) << std::oct << c.mode;
}

class DetailsWindow : public ArchivePane {
protected:
    void SetUp() override {
        ArchivePane::SetUp();
        FakeArchives()[path.toStdString()] = DetailsArchive();
        SettingsStorage().saveSettings = [this](const TarvoSettings&) { ++saves; };
    }
    void TearDown() override {
        SettingsStorage() = {};
        ArchivePane::TearDown();
    }
    QAction* Item(const char* name) { return form.findChild<QAction*>(QString::fromLatin1(name)); }
    static FakeEngine* Engine(TMDIChild* window) { return static_cast<FakeEngine*>(window->Engine()); }
    int saves = 0;
};

// View > Details shows every window's archive as the details view, and the
// windows opened after it; the choice is saved. View > Tree brings the tree back.
TEST_F(DetailsWindow, TheViewMenuChoosesTheViewOfEveryWindowAndIsRemembered) {
    TMDIChild* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ZipTree()->isVisible());
    EXPECT_FALSE(first->DetailsView()->isVisible());
    EXPECT_TRUE(Item("ViewTree1")->isChecked());
    // Opening saves too (the archives opened last): only the choice's own save counts here.
    const int savesBefore = saves;
    Item("ViewDetails1")->trigger();
    EXPECT_EQ(Settings().ArchiveView, 1);
    EXPECT_EQ(saves, savesBefore + 1);
    EXPECT_TRUE(Item("ViewDetails1")->isChecked());
    EXPECT_FALSE(Item("ViewTree1")->isChecked());
    EXPECT_TRUE(first->DetailsView()->isVisible());
    EXPECT_FALSE(first->ZipTree()->isVisible());
    EXPECT_EQ(first->DetailsView()->model()->rowCount(), 5);
    TMDIChild* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->DetailsView()->isVisible());
    EXPECT_EQ(second->DetailsView()->model()->rowCount(), 5);
    Item("ViewTree1")->trigger();
    EXPECT_EQ(Settings().ArchiveView, 0);
    for (TMDIChild* window : {first, second}) EXPECT_TRUE(window->ZipTree()->isVisible());
}

// The details view is filled when the archive is read and when it is first
// shown, not again for every other setting the frame hands on.
TEST_F(DetailsWindow, TheDetailsAreReadOncePerCatalogue) {
    TMDIChild* window = Open();
    ASSERT_NE(window, nullptr);
    QSignalSpy resets(window->DetailsView()->model(), &QAbstractItemModel::modelReset);
    Item("ViewDetails1")->trigger();
    EXPECT_EQ(resets.count(), 1);
    Item("High1")->trigger();  // Compression Level > High
    Item("ViewDetails1")->trigger();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(window->Reload());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(window->DetailsView()->model()->rowCount(), 5);
}

// A row chosen in the details view is the selection every command acts on:
// the information panel shows its entry, File/Dir extracts it; a folder
// entry's row is its directory; the tree's choice shows as the row.
TEST_F(DetailsWindow, TheChosenRowIsTheSelectionOfTheCommands) {
    Settings().ArchiveView = 1;
    TMDIChild* window = Open();
    ASSERT_NE(window, nullptr);
    ArchiveDetailsView* details = window->DetailsView();
    details->setCurrentIndex(details->model()->index(2, 0));  // main.c
    EXPECT_EQ(window->ZipTree()->ItemText(window->ZipTree()->SelectedItem()), "main.c");
    EXPECT_EQ(window->InfoPanelTexts().mid(0, 2), (QStringList{"300000", "100000"}));
    {
        test_support::BoxRecorder yes(IDYES);
        window->Extract2Click();
        ASSERT_EQ(yes.boxes.size(), 1u);
        EXPECT_EQ(yes.boxes[0].text.rfind("Extract : \"main.c\"", 0), 0u) << yes.boxes[0].text;
    }
    EXPECT_EQ(Engine(window)->calls.back(), "ExtractList 2 password \"\" up to 80");

    details->setCurrentIndex(details->model()->index(4, 0));  // docs\ .
    const int selected = window->ZipTree()->SelectedItem();
    ASSERT_GT(selected, 0);
    EXPECT_TRUE(window->ZipTree()->HasItems(selected));
    EXPECT_EQ(window->ZipTree()->ItemText(selected), "docs");
    EXPECT_EQ(window->InfoPanelTexts(), QStringList(7, QString()));
    {
        test_support::BoxRecorder no(IDNO);
        window->Remove1Click();
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, "Permanently remove directory \"docs\" from zip file ?");
    }

    window->SpeedSearchChange(QStringLiteral("gui"));
    EXPECT_EQ(details->CurrentEntry(), 1);
    EXPECT_EQ(details->currentIndex().row(), 1);
}

// A new window's keys go to its speed search, which chooses in the view shown;
// the view out of sight takes no focus, Tab goes from the view shown to the search.
TEST_F(DetailsWindow, TheKeysOfANewWindowChooseInTheViewShown) {
    for (const int view : {0, 1}) {
        SCOPED_TRACE(view);
        Settings().ArchiveView = static_cast<uint8_t>(view);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TMDIChild* window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        QTest::keyClicks(QApplication::focusWidget(), "mai");
        EXPECT_EQ(window->ZipTree()->ItemText(window->ZipTree()->SelectedItem()), "main.c");
        QWidget* shown = view == 1 ? static_cast<QWidget*>(window->DetailsView()) : window->ZipTree();
        QWidget* hidden = view == 1 ? static_cast<QWidget*>(window->ZipTree()) : window->DetailsView();
        if (view == 1) {
            EXPECT_EQ(window->DetailsView()->CurrentEntry(), 2);
        }
        EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus);
        shown->setFocus();
        QTest::keyClick(shown, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "SpeedSearch");
        delete window->parentWidget();
    }
}

// A click on a column's header sorts by it, the next click the other way.
TEST_F(DetailsWindow, AClickOnAHeaderSortsAndTheNextReverses) {
    Settings().ArchiveView = 1;
    TMDIChild* window = Open();
    ASSERT_NE(window, nullptr);
    ArchiveDetailsView* details = window->DetailsView();
    details->setCurrentIndex(details->model()->index(0, 0));  // readme.txt
    QHeaderView* header = details->horizontalHeader();
    const QPoint size(header->sectionViewportPosition(ArchiveDetailsModel::Size) + 5, header->height() / 2);
    std::vector<std::vector<int>> orders;
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
        std::vector<int> order;
        for (int row = 0; row < details->model()->rowCount(); ++row) order.push_back(details->Model()->EntryAt(row));
        orders.push_back(order);
    }
    EXPECT_EQ(orders[0], (std::vector<int>{3, 4, 1, 0, 2}));
    EXPECT_EQ(orders[1], (std::vector<int>{2, 0, 1, 3, 4}));
    // The chosen entry stays chosen, wherever its row went.
    EXPECT_EQ(details->CurrentEntry(), 0);
    EXPECT_EQ(window->ZipTree()->ItemText(window->ZipTree()->SelectedItem()), "readme.txt");
}

// Typing in the filter field narrows the tree and the details view alike.
TEST_F(DetailsWindow, TheFilterFieldNarrowsBothViews) {
    TMDIChild* window = Open();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->FilterField(), "*.txt");
    TzipViewer* tree = window->ZipTree();
    QStringList shown;
    for (int i = 1; i <= tree->ItemCount(); ++i)
        if (!tree->FilteredOut(tree->ItemAt(i))) shown << tree->ItemText(i);
    EXPECT_EQ(shown, (QStringList{"docs", "readme.txt", "guide.txt"}));
    Item("ViewDetails1")->trigger();
    EXPECT_EQ(window->DetailsView()->model()->rowCount(), 2);
    window->FilterField()->clear();
    EXPECT_EQ(window->DetailsView()->model()->rowCount(), 5);
    for (int i = 1; i <= tree->ItemCount(); ++i) EXPECT_FALSE(tree->FilteredOut(tree->ItemAt(i))) << i;
}

}  // namespace
