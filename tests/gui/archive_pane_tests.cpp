// The archive window's pane of the archive: the splitter beside the directory
// tree and the header over both, over the stand-in engine in a frame.
#include "FakeEngine.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"
#include "test_support/box_recorder.h"

#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

}  // namespace
