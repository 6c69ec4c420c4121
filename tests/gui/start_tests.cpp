// Files dropped from the file manager, the choose-window dialog, and closing a
// window (or the frame) while a command runs.
#include "FakeEngine.h"
#include "IniSettings.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TMdiChildListFrm.h"
#include "TarvoSettings.h"
#include "TAddDiroptFrm.h"
#include "TFileCopyFrm.h"
#include "TZipFileEngine.h"
#include "TreeDrag.h"
#include "platform/scripted_responder.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "WaitFor.h"

#include <gtest/gtest.h>

namespace {

class Start : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
        // The add dialogs keep their mask list beside the settings file.
        InstallIniSettings(dir.filePath("tarvo.ini").toStdString());
    }
    void TearDown() override {
        EngineFactory() = nullptr;
        FakeArchives().clear();
        InstallIniSettings({});
        SettingsStorage() = {};
    }
    // An empty archive for the real engine: the end record alone.
    QString EmptyZip(const char* name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        return path;
    }
    // Records which window's add dialog a drop opened and what it shows, and cancels it.
    // `then` prepares for the dialog that follows this one.
    template <typename Dialog>
    void RecordAddDialog(std::function<void()> then = {}) {
        WhenShown<Dialog>([this, then](Dialog& d) {
            auto* window = qobject_cast<TMDIChild*>(d.parentWidget());
            ASSERT_NE(window, nullptr);
            drops.push_back({window->ArchivePath(), {d.windowTitle(), d.Panel1->text()}});
            if (then) then();
            d.reject();
        });
    }
    QString Archive(const char* name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchives()[path.toStdString()].names = {};
        return path;
    }
    // Answers the next modal dialog of type Dialog.
    template <typename Dialog>
    void WhenShown(std::function<void(Dialog&)> act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }

    QTemporaryDir dir;
    std::vector<std::pair<QString, QStringList>> drops;
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

TEST_F(Start, AUriListDropReachesTheOnlyWindowAfterTheDrop) {
    InstallZipFileEngine();
    TMainForm form;
    form.show();
    const QString archive = EmptyZip("one.zip");
    ASSERT_NE(form.OpenArchiveWindow(archive, false), nullptr);
    QFile(dir.filePath("a file.txt")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath("a file.txt")), QUrl::fromLocalFile(dir.filePath("folder")),
                  QUrl(QStringLiteral("https://example.org/remote.txt"))});
    // As a file manager's drag delivers it: entering first, then the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_TRUE(drops.empty());  // handled after the drop has finished
    // The local file first, then the local directory; the remote URL is no file.
    RecordAddDialog<TFileCopyFrm>([this] { RecordAddDialog<TAddDiroptFrm>(); });
    ASSERT_TRUE(WaitFor([&] { return drops.size() == 2u; }));
    EXPECT_EQ(drops[0].first, archive);
    EXPECT_EQ(drops[0].second, (QStringList{"Add File To Zip", "Files Drop"}));
    EXPECT_EQ(drops[1].second, (QStringList{"Add Directory", "Directories Drop"}));
}

// Entries dragged out of an archive tree offer files too; the frame leaves them to other programs.
TEST_F(Start, TheProgramsOwnTreeDragIsNoDropOfFiles) {
    TMainForm form;
    form.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath("entry.txt"))});
    data.setData(TreeDrag::MimeType(), "archive");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(Start, WithSeveralWindowsTheChosenOneGetsTheFiles) {
    InstallZipFileEngine();
    TMainForm form;
    form.show();
    const QStringList archives{EmptyZip("a.zip"), EmptyZip("b.zip"), EmptyZip("c.zip")};
    for (const QString& a : archives) ASSERT_NE(form.OpenArchiveWindow(a, false), nullptr);
    WhenShown<TMdiChildListFrm>([&](TMdiChildListFrm& d) {
        EXPECT_EQ(d.windowTitle(), "List Of Opened Files");
        ASSERT_EQ(d.ListBox1->count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d.ListBox1->item(i)->text(), archives[i]);
        EXPECT_EQ(d.ListBox1->currentRow(), 0);
        d.ListBox1->setCurrentRow(1);
        d.findChild<QPushButton*>()->click();
        RecordAddDialog<TFileCopyFrm>();
    });
    form.DroppedFiles({QStringLiteral("/tmp/x.txt")});
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].first, archives[1]);
    EXPECT_EQ(form.ActiveArchiveWindow()->ArchivePath(), archives[1]);

    // Escape leaves the dialog without a line: the files go nowhere.
    WhenShown<TMdiChildListFrm>([](TMdiChildListFrm& d) { d.reject(); });
    form.DroppedFiles({QStringLiteral("/tmp/y.txt")});
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(Start, DroppingWithNoWindowAsksForAnArchiveFirst) {
    TMainForm form;
    form.show();
    WhenShown<QDialog>([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Open Zip File");
        d.reject();
    });
    form.DroppedFiles({QStringLiteral("/tmp/x.txt")});
    EXPECT_TRUE(drops.empty());
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
}

TEST_F(Start, ClosingABusyWindowWaitsForItsCommand) {
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(Archive("busy.zip"), false);
    ASSERT_NE(window, nullptr);
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    auto* engine = static_cast<FakeEngine*>(window->Engine());
    window->BeginCommand(true);

    user.ExpectBox("This form seem busy, close anyway ?", IDNO);
    sub->close();
    QTest::qWait(10);
    ASSERT_TRUE(sub);
    EXPECT_FALSE(engine->cancel);  // No: the command goes on
    EXPECT_EQ(user.Boxes().back().caption, window->ArchivePath().toStdString());

    user.ExpectBox("This form seem busy, close anyway ?", IDYES);
    sub->close();
    QTest::qWait(10);
    ASSERT_TRUE(sub);  // never freed while the command runs
    EXPECT_TRUE(engine->cancel);
    EXPECT_TRUE(window->Cancelled());
    window->EndCommand();
    EXPECT_TRUE(WaitFor([&] { return !sub; }));
}

TEST_F(Start, ClosingTheFrameDuringACommandEndsOnceItReturns) {
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(Archive("busy.zip"), false);
    ASSERT_NE(window, nullptr);
    window->BeginCommand(true);
    user.ExpectBox("This form seem busy, close anyway ?", IDYES);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    window->EndCommand();
    EXPECT_TRUE(WaitFor([&] { return !form.isVisible(); }));
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
}

TEST_F(Start, ACommandReturnsTheWindowToIdle) {
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(Archive("idle.zip"), false);
    ASSERT_NE(window, nullptr);
    window->BeginCommand(true);
    EXPECT_TRUE(window->IsBusy());
    EXPECT_TRUE(window->findChild<QWidget*>("cancelpanel")->isVisible());
    window->CtrlZipFileStatusMessage(QStringLiteral("Expanding : x..."));
    window->EndCommand();
    EXPECT_FALSE(window->IsBusy());
    EXPECT_FALSE(window->findChild<QWidget*>("cancelpanel")->isVisible());
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
}

}  // namespace

namespace {

// A window deleted outright (as a failed open does) takes its menus along; the
// frame must not touch them afterwards.
TEST_F(Start, DeletingTheActiveWindowLeavesTheMenuBarSound) {
    TMainForm form;
    form.show();
    const qsizetype frameMenus = form.menuBar()->actions().size();
    TMDIChild* window = form.OpenArchiveWindow(Archive("gone.zip"), false);
    ASSERT_NE(window, nullptr);
    form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.menuBar()->actions().size(), frameMenus + 2);  // Archive and Zip File
    delete window->parentWidget();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
    EXPECT_EQ(form.menuBar()->actions().size(), frameMenus);
}

}  // namespace

#include "FileLists.h"

namespace {

// The command line's builder, its count shown in the active window as it goes.
TEST_F(Start, TheFileListReportsInTheActiveWindow) {
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(Archive("list.zip"), false);
    ASSERT_NE(window, nullptr);
    form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    QDir().mkpath(dir.filePath("files/sub"));
    for (const char* name : {"files/a.txt", "files/b.txt", "files/sub/c.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    engine::FileList list;
    BuildFileList(list, dir.filePath("files"), QStringLiteral("*.*"), true, engine::kListFiles);
    ASSERT_EQ(list.size(), 5u);  // the three files and the two folders they are in
    EXPECT_EQ(window->StatusText(), "Building list ... (5 files found)");
}

}  // namespace
