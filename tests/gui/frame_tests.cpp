/*
 * Runs the real main window, dialog centring, window placement and single-instance hand-over
 * through GoogleTest cases. The frame tests share one fixture that swaps the process-wide
 * settings, settings storage and engine factory for controlled ones before a form is built, and
 * puts them back afterwards. Those tests then trigger menu actions by object name and read the
 * result from the form, the settings, the recorded message boxes or the save counter. The centring
 * and placement tests mostly compare computed rectangles with worked numbers. The hand-over tests
 * point XDG_RUNTIME_DIR at a temporary directory, and two of them start the built program as a
 * second process and collect the names it delivers by signal.
 */
#include "DialogCentring.h"
#include "FakeEngine.h"
#include "HelpWindow.h"
#include "SingleInstance.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"
#include "WindowPlacement.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Settings, storage hook and engine factory outlive a single test, so the fixture resets them on
// both sides of it. A form belongs in the test body: there it is built after SetUp and destroyed
// before TearDown removes the hooks it works with.
class Frame : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        saves = 0;
        // The hook captures this fixture, so it must be cleared in TearDown before the fixture
        // goes away. Settings are counted here rather than written, so no test touches a stored
        // configuration.
        SettingsStorage().saveSettings = [this](const TarvoSettings&) { ++saves; };
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
    }
    void TearDown() override {
        SettingsStorage() = {};
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }
    // Finds an action anywhere below the form by its object name. EXPECT is used because ASSERT
    // needs a function returning void; a wrong name is therefore reported here, and the null
    // pointer still goes back to the caller.
    QAction* Item(TMainForm& form, const char* name) {
        auto* a = form.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Makes an archive in two halves that must agree on the path: an empty file on disk, so that
    // the name exists, and the contents registered in FakeArchives under the same string. The
    // entry records are sized to match the names and stay at default values until a test changes
    // them.
    QString MakeArchive(const char* name, std::vector<std::string> entries) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchive& a = FakeArchives()[path.toStdString()];
        a.names = entries;
        a.entries.assign(entries.size(), EntryInfo{});
        return path;
    }

    QTemporaryDir dir;
    int saves = 0;
    // Must stay declared before boxes, since members are initialised in declaration order and the
    // reference below binds to this object.
    test_support::BoxRecorder recorder_;
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

TEST_F(Frame, DefaultsGiveTitlesPlacementAndCheckMarks) {
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Tarvo 1.8");
    EXPECT_EQ(form.StatusPanelText(), "Tarvo for Linux");
    // A first start: centred on the screen, at a size that fits on it.
    const QRect screen = form.screen()->availableGeometry();
    // A stored rectangle of 640 by 480 at the origin stands for a first start, as the
    // WindowPlacement cases show, so the expected size comes from the same function instead of a
    // fixed number that would depend on the test machine's screen.
    EXPECT_EQ(form.size(), PlaceMainWindow(QRect(0, 0, 640, 480), screen).size());
    EXPECT_TRUE(screen.contains(QRect(form.pos(), form.size())));
    // Halving the width and QRect::center() both round to whole pixels, hence the tolerance of 2.
    EXPECT_NEAR(form.pos().x() + form.width() / 2, screen.center().x(), 2);
    for (const char* checked : {"Prompt3", "Prompt1", "Extra1", "Medium1", "Storepathinformation1", "Viewfileinfo",
                                "Viewzipcomments1"})
        EXPECT_TRUE(Item(form, checked)->isChecked()) << checked;
    for (const char* clear : {"Never1", "allways3", "LowFast1", "High1", "Recursedirectories1", "Allways1"})
        EXPECT_FALSE(Item(form, clear)->isChecked()) << clear;
    // The lists are compared in order. The first key sequence is the action's primary one, the one
    // Qt displays beside the menu text.
    EXPECT_EQ(Item(form, "FileOpenItem")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_O)}));
    EXPECT_EQ(Item(form, "FileExitItem")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::ALT | Qt::Key_F4)}));
    EXPECT_EQ(Item(form, "Extra1")->text(), "E&xtra  (Slowest)");
}

TEST_F(Frame, ConfigurationCommandsSetValuesMarksAndSave) {
    // Has to be set before the form is built, as the check marks are taken from the settings at
    // that point. A value that matches no level leaves all four unchecked.
    Settings().Compression = 5;  // not a level of the menu
    TMainForm form;
    for (const char* level : {"LowFast1", "MediumNormal1", "High1", "Extra1"}) EXPECT_FALSE(Item(form, level)->isChecked());
    Item(form, "LowFast1")->trigger();
    EXPECT_EQ(Settings().Compression, 1);
    EXPECT_TRUE(Item(form, "LowFast1")->isChecked());
    for (const char* level : {"MediumNormal1", "High1", "Extra1"}) EXPECT_FALSE(Item(form, level)->isChecked());
    // Exactly one save for one command; the total at the end of the test relies on this.
    EXPECT_EQ(saves, 1);

    Item(form, "allways3")->trigger();
    EXPECT_EQ(Settings().TestAfter, 2);
    EXPECT_TRUE(Item(form, "allways3")->isChecked());
    EXPECT_FALSE(Item(form, "Never1")->isChecked());
    EXPECT_FALSE(Item(form, "Prompt3")->isChecked());

    // A toggle rather than a choice in a group: it starts out checked, so triggering it clears
    // both the mark and the setting.
    Item(form, "Storepathinformation1")->trigger();
    EXPECT_FALSE(Settings().storepath);
    EXPECT_FALSE(Item(form, "Storepathinformation1")->isChecked());
    Item(form, "Viewfileinfo")->trigger();
    EXPECT_FALSE(Settings().FileInformation);
    Item(form, "None1")->trigger();
    EXPECT_EQ(Settings().MultiTask, 0);
    // Five commands were triggered: LowFast1, allways3, Storepathinformation1, Viewfileinfo and
    // None1. A command that saved twice or not at all would change the sum.
    EXPECT_EQ(saves, 5);
}

TEST_F(Frame, MenuHintsShowInTheStatusPanel) {
    TMainForm form;
    // Qt sends this event when the pointer rests on a menu entry; sending it by hand avoids moving
    // a mouse. sendEvent delivers before it returns, so the event may live on the stack.
    QStatusTipEvent tip(Item(form, "FileOpenItem")->statusTip());
    QApplication::sendEvent(&form, &tip);
    // Open refuses a name that is no file: the hint says what it does.
    EXPECT_EQ(form.StatusPanelText(), "Open an existing ZIP file, also one on a diskette drive (a:NAME.ZIP)");
    // The braces are needed: with round brackets the line would declare a function instead of an
    // object. An empty tip is what brings the panel's standing text back.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&form, &none);
    EXPECT_EQ(form.StatusPanelText(), "Tarvo for Linux");
}

TEST_F(Frame, OpensArchivesFromTheCommandLineAndRefusesANonArchive) {
    const QString good = MakeArchive("good.zip", {"a\\b.txt", "c.txt"});
    const QString bad = dir.filePath("bad.txt");
    // The temporary QFile is destroyed at the end of the statement, leaving an empty file behind.
    // The good archive is just as empty on disk; what this one lacks is an entry in FakeArchives.
    QFile(bad).open(QIODevice::WriteOnly);
    TMainForm form;
    form.SetStartupArchives({good, bad});
    form.show();
    // Turns the event loop so that the startup names are opened before the windows are counted.
    QTest::qWait(50);
    ASSERT_EQ(form.ArchiveWindows().size(), 1);
    EXPECT_EQ(form.ArchiveWindows()[0]->ArchivePath(), good);
    // Two entries give three tree items, so a tree index or count must not be taken for an index
    // or count of archive entries.
    EXPECT_EQ(form.ArchiveWindows()[0]->ZipTree()->ItemCount(), 3);
    ASSERT_EQ(boxes.size(), 1u);
    // The first 18 characters are exactly the message's opening sentence; the longer text is
    // compared whole in AMissingFileNamedFromOutsideOpensNoWindow.
    EXPECT_EQ(boxes[0].text.substr(0, 18), "Invalid Zip file !");
    // The archive window's menus joined the bar, and its F2 wins over the frame's; Ctrl+O still opens.
    EXPECT_EQ(Item(form, "FileOpenItem")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O)});
}

// The File menu lists the archives opened last, the latest first, eight at most;
// one that is gone is dropped from the list when the menu opens.
TEST_F(Frame, TheFileMenuListsTheArchivesOpenedLast) {
    TMainForm form;
    form.show();
    QStringList opened;
    for (int i = 1; i <= 10; ++i) {
        // Prepending keeps the latest first, so opened[0] is a10.zip and opened[9] is a1.zip, the
        // order the menu is expected to have.
        opened.prepend(MakeArchive(QStringLiteral("a%1.zip").arg(i).toLatin1().constData(), {"x"}));
        ASSERT_NE(form.OpenArchiveWindow(opened.first(), false), nullptr);
    }
    ASSERT_NE(form.OpenArchiveWindow(opened[5], false), nullptr);  // again: to the front
    // At this point the list holds eight paths: a5, a10, a9, a8, a7, a6, a4, a3. Removing a8.zip
    // leaves seven, and a2 and a1, pushed out earlier, do not come back to fill the gap.
    QFile::remove(opened[2]);
    QMenu* file = qobject_cast<QMenu*>(Item(form, "FileOpenItem")->parent());
    ASSERT_NE(file, nullptr);
    // Emitting the signal does the work of opening the menu without showing a popup; the dropped
    // file leaves the list at this moment.
    emit file->aboutToShow();
    const QStringList expected{opened[5], opened[0], opened[1], opened[3], opened[4], opened[6], opened[7]};
    QStringList listed, texts;
    for (QAction* a : file->actions())
        if (a->objectName().startsWith(QLatin1String("RecentArchive"))) {
            // The status tip carries the bare path, while the text has a numbered mnemonic in
            // front, so the order is checked on the tips.
            listed << a->statusTip();
            texts << a->text();
        }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(texts.first(), QStringLiteral("&1 ") + opened[5]);
    std::vector<std::string> stored;
    for (const QString& path : expected) stored.push_back(path.toStdString());
    EXPECT_EQ(Settings().RecentArchives, stored);
    EXPECT_GE(saves, 1);
    // Above Exit, and an entry opens its archive.
    QList<QAction*> actions = file->actions();
    // Object names count from 1, so with seven entries left RecentArchive7 is the last, and if it
    // stands above Exit the list ends before it.
    EXPECT_LT(actions.indexOf(file->findChild<QAction*>("RecentArchive7")), actions.indexOf(Item(form, "FileExitItem")));
    const qsizetype before = form.ArchiveWindows().size();
    // The second entry is opened[0], whose window is still open. The count grows by one all the
    // same: choosing an entry opens another window instead of raising the existing one.
    file->findChild<QAction*>("RecentArchive2")->trigger();
    ASSERT_EQ(form.ArchiveWindows().size(), before + 1);
    EXPECT_EQ(form.ArchiveWindows().last()->ArchivePath(), opened[0]);
    EXPECT_EQ(Settings().RecentArchives.front(), opened[0].toStdString());
}

// The toolbar: the commands used most, for the active archive window, shown
// or hidden from the View menu and remembered.
TEST_F(Frame, TheToolbarRunsTheActiveWindowsCommandsAndIsShownAsRemembered) {
    const char* const tools[] = {"ToolOpen", "ToolExtract", "ToolExtractAll", "ToolAdd", "ToolTest", "ToolRemove"};
    // Held by pointer so that the first form can be destroyed in the middle of the test, before a
    // second one is built from the same settings.
    auto form = std::make_unique<TMainForm>();
    form->show();
    auto* toolbar = form->findChild<QToolBar*>("Toolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    QStringList texts;
    for (QAction* a : toolbar->actions()) {
        texts << a->text();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();  // the keys are the menus'
    }
    EXPECT_EQ(texts, (QStringList{"Open", "Extract", "Extract all", "Add", "Test", "Remove"}));
    // Without an archive window only Open is enabled. The comparison goes through std::string
    // because comparing two char pointers would compare addresses, not text.
    for (const char* name : tools) EXPECT_EQ(Item(*form, name)->isEnabled(), name == std::string("ToolOpen")) << name;

    TMDIChild* child = form->OpenArchiveWindow(MakeArchive("tools.zip", {"a.txt", "b.txt"}), false);
    ASSERT_NE(child, nullptr);
    for (const char* name : tools) EXPECT_TRUE(Item(*form, name)->isEnabled()) << name;
    Item(*form, "ToolTest")->trigger();
    // The cast holds because the fixture's factory makes nothing but FakeEngine objects.
    auto* engine = static_cast<FakeEngine*>(child->Engine());
    ASSERT_FALSE(engine->calls.empty());
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the logged call open.
    EXPECT_EQ(engine->calls.back().rfind("TestList 0 1", 0), 0u);
    EXPECT_EQ(boxes.back().text, "Zip file verified !");

    Item(*form, "ViewToolbar1")->trigger();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(Settings().ShowToolbar);
    const int saved = saves;
    EXPECT_GE(saved, 1);
    form.reset();
    // Reads the same in-memory Settings() the first form changed. This proves that the toolbar
    // follows the setting, not that the setting reaches a file.
    TMainForm again;
    again.show();
    EXPECT_FALSE(again.findChild<QToolBar*>("Toolbar")->isVisible());
    EXPECT_FALSE(Item(again, "ViewToolbar1")->isChecked());
}

TEST_F(Frame, WindowMenuIsEnabledOnlyWithArchiveWindowsAndMinimizeAllMinimizesThem) {
    TMainForm form;
    form.show();
    auto* cascade = Item(form, "WindowCascadeItem");
    QMenu* windowMenu = qobject_cast<QMenu*>(cascade->parent());
    ASSERT_NE(windowMenu, nullptr);
    // The enabled state is brought up to date when the menu is about to show, so the signal must
    // be emitted again after the windows are opened.
    emit windowMenu->aboutToShow();
    EXPECT_FALSE(cascade->isEnabled());
    form.OpenArchiveWindow(MakeArchive("one.zip", {"x"}), false);
    form.OpenArchiveWindow(MakeArchive("two.zip", {"y"}), false);
    emit windowMenu->aboutToShow();
    EXPECT_TRUE(cascade->isEnabled());
    form.TileVertical();
    // Creation order makes windows[0] one.zip and windows[1] two.zip, whichever is active, so the
    // left and top comparisons below have a fixed meaning.
    const auto windows = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    // Tiled vertically the windows stand side by side: same top, different left. Tiled
    // horizontally they are stacked, so the tops differ.
    EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
    EXPECT_LT(windows[0]->geometry().left(), windows[1]->geometry().left());
    form.TileHorizontal();
    EXPECT_LT(windows[0]->geometry().top(), windows[1]->geometry().top());
    form.MinimizeAll();
    for (QMdiSubWindow* w : windows) EXPECT_TRUE(w->isMinimized());
}

TEST_F(Frame, HandOverOpensTheNamedArchiveAndAnEmptyNameNothing) {
    TMainForm form;
    // A later start without arguments delivers one empty name, as the hand-over test further down
    // shows, so this is a normal input and must raise neither a window nor an error.
    form.HandOver(QString());
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
    form.HandOver(MakeArchive("handed.zip", {"x"}));
    EXPECT_EQ(form.ArchiveWindows().size(), 1);
}

// A name from the command line or a later start that is no file is an archive
// that cannot be opened, not a new empty one; the Open dialog's new name still is.
TEST_F(Frame, AMissingFileNamedFromOutsideOpensNoWindow) {
    const char* const invalid =
        "Invalid Zip file !\r\n\r\nIf this disk is part of a backup set,\r\nplease insert last disk of backup set.";
    TMainForm form;
    form.show();
    const QString missing = dir.filePath("missing.zip");
    form.HandOver(missing);
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, invalid);
    // The same path given straight to OpenArchiveWindow does get a window. The refusal belongs to
    // the way in from outside, and moving it into OpenArchiveWindow would break starting a new
    // archive from the dialog.
    EXPECT_EQ(form.OpenArchiveWindow(missing, false)->ArchivePath(), missing);
}

TEST_F(Frame, CtrlF4ClosesTheActiveArchiveWindowOnly) {
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.OpenArchiveWindow(MakeArchive("one.zip", {"a"}), false), nullptr);
    TMDIChild* second = form.OpenArchiveWindow(MakeArchive("two.zip", {"b"}), false);
    ASSERT_NE(second, nullptr);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The archive window is the widget inside a QMdiSubWindow, so its parent is what the MDI area
    // can activate.
    form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    second->setFocus();  // the speed search, as after opening
    // Guards the key press below: focusWidget() is null or elsewhere unless the form is the active
    // window and the child has taken the focus.
    ASSERT_TRUE(second->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    // Gives the event loop a turn to finish closing before the windows are counted.
    QTest::qWait(20);
    ASSERT_EQ(form.ArchiveWindows().size(), 1);
    EXPECT_EQ(form.ArchiveWindows()[0]->ArchivePath(), dir.filePath("one.zip"));
    EXPECT_TRUE(form.isVisible());
}

// The help document is built into the program and shows its text.
TEST_F(Frame, HelpShowsTheProgramsHelpDocument) {
    TMainForm form;
    form.Help2Click();
    auto* help = form.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Plain text drops the markup, so the phrases are matched as a reader sees them.
    const QString text = help->Browser()->toPlainText();
    for (const char* part : {"Open archive (F2)", "Exit (Ctrl+Q", "Ctrl+F4 closes", "Configuration menu", "tarvo-cli"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    for (const char* old : {"Windows 3", "Tarvo for Windows"})
        EXPECT_FALSE(text.contains(QLatin1String(old))) << "a text naming the old platform";
    // What the program does, not what it does not: Open refuses a name that is
    // no file, the formatter's dialog has no label field, diskette names are typed.
    for (const char* wrong : {"does not exist yet to start a new", "optional volume label"})
        EXPECT_FALSE(text.contains(QLatin1String(wrong))) << wrong;
    for (const char* part : {"\"File not found\"", "The dialog sets no volume label", "a:SPAN.ZIP", "COPYRIGH"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
}

// The frame with one archive window, rendered; written out for a look when
// TARVO_SCREENSHOT_DIR names a directory.
TEST_F(Frame, RenderingShowsTheArchiveWindowWithItsPanels) {
    const QString path = MakeArchive("render.zip", {"docs\\readme.txt", "docs\\guide.txt", "src\\main.c", "README"});
    // Changed after registering and before the archive is opened. The first value, 1200, is the
    // one expected in the first info panel below.
    FakeArchives()[path.toStdString()].entries[0] = EntryInfo{1200, 480, 0x20, 8, 0, 0x2C4E, 0x6B2A, "the readme"};
    TMainForm form;
    form.resize(900, 600);
    form.show();
    TMDIChild* child = form.OpenArchiveWindow(path, false);
    ASSERT_NE(child, nullptr);
    child->parentWidget()->showMaximized();
    // Index 2 is a tree position, not an entry number: the panel then shows the 1200 given to
    // entries[0], docs\readme.txt.
    child->ZipTree()->SetSelectedItem(2);
    QTest::qWait(50);
    const QImage image = form.grab().toImage();
    // Writing the picture is optional and its result is not checked; the test's outcome rests on
    // the expectations below.
    if (const QByteArray out = qgetenv("TARVO_SCREENSHOT_DIR"); !out.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(out)).filePath("frame.png"));
    EXPECT_EQ(child->InfoPanelTexts().at(0), "1200");
    for (QWidget* w : {static_cast<QWidget*>(child->ZipTree()), static_cast<QWidget*>(child->DirTree())}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_GT(w->width(), 150);
        EXPECT_GT(w->height(), 150);
    }
    EXPECT_FALSE(image.isNull());
}

TEST(DialogCentring, CentresOverTheMainWindowOrTheScreen) {
    const QSize screen(1024, 768);
    // Centred over the main window: 100 + (640 - 200) / 2 = 320 and 50 + (480 - 100) / 2 = 240.
    EXPECT_EQ(CenteredPosition(QRect(100, 50, 640, 480), QSize(200, 100), screen, QPoint(7, 7)), QPoint(320, 240));
    // Larger than the main window at the screen's left edge: centred on the screen.
    EXPECT_EQ(CenteredPosition(QRect(0, 0, 300, 200), QSize(500, 400), screen, QPoint(7, 7)), QPoint(262, 184));
    // Still not on the screen: keeps its own position.
    EXPECT_EQ(CenteredPosition(QRect(0, 0, 300, 200), QSize(1200, 900), screen, QPoint(7, 9)), QPoint(7, 9));
}

// A dialog of a widget inside a window (an archive window inside the frame)
// sits over that window, not over the widget; without a parent, on the screen.
TEST(DialogCentring, ADialogSitsOverItsParentsWindow) {
    QWidget frame;
    frame.setGeometry(100, 80, 600, 400);
    auto* inner = new QWidget(&frame);
    inner->setGeometry(10, 10, 100, 100);
    // Declared after frame on purpose of lifetime: locals are destroyed in reverse order, so the
    // dialog leaves its parent first. The other way round, frame would delete a child that lives
    // on the stack.
    QDialog dialog(inner);
    dialog.resize(200, 100);
    CenterOnParent(&dialog, inner);
    // Over the frame: 100 + (600 - 200) / 2 = 300 and 80 + (400 - 100) / 2 = 230. Centred over the
    // inner widget, x would have been 60.
    EXPECT_EQ(dialog.pos(), QPoint(300, 230));

    QDialog alone;
    alone.resize(200, 100);
    CenterOnParent(&alone, nullptr);
    ASSERT_NE(alone.screen(), nullptr);
    EXPECT_EQ(alone.geometry().center(), alone.screen()->availableGeometry().center());
}

// The real program started again hands over every archive it names, made absolute
// against its own working directory, and ends.
TEST(SingleInstanceHandOver, ASecondProcessDeliversEveryArchiveAbsoluteAndEnds) {
    QTemporaryDir runtime, elsewhere;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString other = elsewhere.path();
    {
        // The inner block ends this instance before the environment is restored. It must be
        // running first, or the started program would take the role First itself and not end.
        SingleInstance first;
        ASSERT_EQ(first.Start({"ignored"}, QGuiApplication::platformName()), SingleInstance::Role::First);
        QSignalSpy handed(&first, &SingleInstance::HandOver);
        // Arguments and the names expected from them. Relative names are joined to the second
        // process's working directory and cleaned of "..", "--" ends the options so that
        // "-dash.zip" counts as a file, and no arguments at all still deliver one empty name.
        const struct {
            QStringList args;
            QStringList expected;
        } cases[] = {
            {{"/tmp/one zip; rm -rf x.zip", "/tmp/second.zip"}, {"/tmp/one zip; rm -rf x.zip", "/tmp/second.zip"}},
            {{"arc/x.zip", "b.zip", "../up.zip", "--", "-dash.zip"},
             {other + "/arc/x.zip", other + "/b.zip", QDir::cleanPath(other + "/../up.zip"), other + "/-dash.zip"}},
            {{}, {""}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString());
            QProcess second;
            // Taken after qputenv, so the child inherits the temporary runtime directory and looks
            // for the socket there.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The socket name depends on the platform, so both processes must run on the same one
            // to meet.
            env.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());
            second.setProcessEnvironment(env);
            second.setWorkingDirectory(other);
            second.start(TARVO_PROGRAM, c.args);
            ASSERT_TRUE(second.waitForStarted(5000));
            ASSERT_TRUE(second.waitForFinished(10000));
            EXPECT_EQ(second.exitCode(), 0);
            // Deliveries arrive through this process's event loop, which waitForFinished does not
            // run. Up to 100 waits of 100 ms give them about ten seconds, and the loop stops as
            // soon as enough names are in.
            for (int i = 0; handed.count() < c.expected.size() && i < 100; ++i) handed.wait(100);
            QStringList got;
            while (!handed.isEmpty()) got << handed.takeFirst().at(0).toString();
            EXPECT_EQ(got, c.expected);
        }
    }
    // The directory made for the socket must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(runtime.path() + "/tarvo") & (QFile::ReadOther | QFile::ReadGroup), 0);
    qputenv("XDG_RUNTIME_DIR", saved);
}

// A later start hands over a name on a drive its settings configure as that
// diskette's file; a letter that is no drive is part of a host file's name.
TEST(SingleInstanceHandOver, ADisketteNameStaysOneOnTheWay) {
    QTemporaryDir runtime, elsewhere;
    ASSERT_TRUE(runtime.isValid() && elsewhere.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString ini = elsewhere.filePath("tarvo.ini");
    QFile settings(ini);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Drives]\nA=" + QFile::encodeName(elsewhere.filePath("disk%03d.img")) + "\n");
    // Closing flushes the buffered lines, so that the child finds the complete file.
    settings.close();
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        SingleInstance first;
        ASSERT_EQ(first.Start({}, QGuiApplication::platformName()), SingleInstance::Role::First);
        QSignalSpy handed(&first, &SingleInstance::HandOver);
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());
        env.insert("TARVO_INI", ini);
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(elsewhere.path());
        // Only drive A is configured. "a:span.zip" becomes A:\SPAN.ZIP, upper-cased and with a
        // root backslash; the second name already has that form; "b:other.zip" has no drive behind
        // it and is made absolute as an ordinary file name.
        second.start(TARVO_PROGRAM, {"a:span.zip", "A:\\DIR\\SET.ZIP", "b:other.zip"});
        ASSERT_TRUE(second.waitForStarted(5000));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 0);
        for (int i = 0; handed.count() < 3 && i < 100; ++i) handed.wait(100);
        QStringList got;
        while (!handed.isEmpty()) got << handed.takeFirst().at(0).toString();
        EXPECT_EQ(got, (QStringList{"A:\\SPAN.ZIP", "A:\\DIR\\SET.ZIP", elsewhere.filePath("b:other.zip")}));
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

// Copies on two displays of one session do not see each other's socket.
TEST(SingleInstanceHandOver, TheSocketNameNamesTheDisplay) {
    const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    // The X screen number is dropped, so ":0" and ":0.0" share one socket, and the colon becomes
    // an underscore. On wayland WAYLAND_DISPLAY decides even when DISPLAY is set; offscreen uses
    // the platform's name, and xcb without a display leaves plain "instance".
    const struct {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* name;
    } cases[] = {
        {"xcb", ":0", "", "instance-_0"},
        {"xcb", ":0.0", "", "instance-_0"},
        {"xcb", ":1", "", "instance-_1"},
        {"xcb", "localhost:10.0", "", "instance-localhost_10"},
        {"wayland", ":0", "wayland-1", "instance-wayland-1"},
        {"offscreen", "", "", "instance-offscreen"},
        {"xcb", "", "", "instance"},
    };
    for (const auto& c : cases) {
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(SingleInstanceSocketName(QString::fromLatin1(c.platform)), QString::fromLatin1(c.name))
            << c.platform << " " << c.display;
    }
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
}

// Where the frame goes: the stored placement kept on the screen, the default one
// (a first start) centred at a size that fits.
TEST(WindowPlacement, StoredPlacementIsClampedToTheScreenAndTheFirstStartCentred) {
    const QRect screen(0, 0, 1920, 1050);  // a panel takes the bottom 30 pixels
    const QRect second(1920, 0, 1280, 1024);
    // Room kept for the title bar: 32 pixels come off the height, leaving 1050 - 32 = 1018 for the
    // window's contents.
    const QSize title(0, 32);
    // A first start takes three quarters of the room, but at least 640 by 480 where that fits:
    // 1920 gives 1440 and 1018 gives 763, centred at (1920 - 1440) / 2 = 240 and (1018 - 763) / 2
    // = 127. Other placements keep their size if they fit and are moved back inside, so x = 1800
    // with a width of 900 becomes 1920 - 900 = 1020. A degenerate size is raised to 320 by 240.
    const struct {
        const char* what;
        QRect stored;
        QRect available;
        QRect placed;
    } cases[] = {
        {"first start", QRect(0, 0, 640, 480), screen, QRect(240, 127, 1440, 763)},
        {"first start on a small screen", QRect(0, 0, 640, 480), QRect(0, 0, 800, 600), QRect(80, 44, 640, 480)},
        {"first start on a tiny screen", QRect(0, 0, 640, 480), QRect(0, 0, 600, 400), QRect(0, 0, 600, 368)},
        {"fits as stored", QRect(100, 80, 900, 700), screen, QRect(100, 80, 900, 700)},
        {"above the top: the title bar comes back", QRect(100, -20, 900, 700), screen, QRect(100, 0, 900, 700)},
        {"off to the right", QRect(1800, 80, 900, 700), screen, QRect(1020, 80, 900, 700)},
        {"larger than the screen", QRect(50, 50, 4000, 3000), screen, QRect(0, 0, 1920, 1018)},
        {"a screen no longer there", QRect(3500, 100, 900, 700), screen, QRect(1020, 100, 900, 700)},
        {"on a second screen", QRect(2000, 100, 900, 700), second, QRect(2000, 100, 900, 700)},
        {"degenerate size", QRect(10, 10, 0, -5), screen, QRect(10, 10, 320, 240)},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceMainWindow(c.stored, c.available, title), c.placed) << c.what;
}

TEST(SingleInstanceHandOver, ADirectoryOthersMayEnterIsNotUsed) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir(runtime.path()).mkdir("tarvo");
    // Set explicitly because the mode mkdir gives depends on the process's umask. The directory
    // exists before the call under test, so it has to judge one it did not create.
    QFile::setPermissions(runtime.path() + "/tarvo", QFile::permissions(runtime.path() + "/tarvo") | QFile::WriteOther |
                                                         QFile::ExeOther | QFile::ReadOther);
    // An empty path is the refusal; the permissions are not tightened to make the directory
    // usable.
    EXPECT_TRUE(SingleInstanceDirectory().isEmpty());
    qputenv("XDG_RUNTIME_DIR", saved);
}

}  // namespace
