// The frame and the archive window over the real engine, on archives that
// Info-ZIP zip makes while the test runs.
#include "TCommentFrm.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "RealEngine.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "LinkMark.h"
#include "TzipViewer.h"
#include "platform/scripted_responder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "WaitFor.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Compared with the text as the program passes it on, hence "\r\n" and not the "\n" a Qt box would
// show.
const char* const kInvalid =
    "Invalid Zip file !\r\n\r\nIf this disk is part of a backup set,\r\nplease insert last disk of backup set.";

// Each test gets its own temporary directory with a small source tree under "src", default
// settings and the real engine behind the windows.
class RealArchives : public testing::Test {
protected:
    void SetUp() override {
        // Settings() is one object for the whole process, so it is reset both before and after
        // each test.
        Settings() = TarvoSettings{};
        InstallZipFileEngine();
        ASSERT_TRUE(dir.isValid());
        // The sizes are used later: 40 lines of 19 bytes make 760, and 300 lines of 11 bytes make
        // the guide's 3300.
        WriteFile("src/readme.txt", QByteArray("A small text file.\n").repeated(40));
        WriteFile("src/docs/guide.txt", QByteArray("Guide line\n").repeated(300));
        WriteFile("src/docs/empty.txt", {});
        WriteFile("src/bin/data.bin", QByteArray(5000, 'x'));
    }
    void TearDown() override {
        // Without this, tests of other suites in the same process would get the real engine too.
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }
    void WriteFile(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        // Opening a QFile does not create missing directories, so the path above the file is made
        // first. The file is closed, and its data written out, when `f` goes out of scope.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // zip -r ARCHIVE src, with an archive comment when one is given.
    QString Zip(const QString& name, const QByteArray& comment = {}) {
        QProcess zip;
        // Running in the temporary directory puts the archive there and makes the stored names
        // start with "src/" instead of an absolute path.
        zip.setWorkingDirectory(dir.path());
        QStringList args{QStringLiteral("-q"), QStringLiteral("-r")};
        // With -z, zip reads the comment from its standard input, so it is written to the process
        // once that has started.
        if (!comment.isEmpty()) args << QStringLiteral("-z");
        args << name << QStringLiteral("src");
        zip.start(QStringLiteral("zip"), args);
        zip.waitForStarted();
        if (!comment.isEmpty()) zip.write(comment);
        // The end of input is what ends the comment; with the channel left open, zip would go on
        // waiting for more.
        zip.closeWriteChannel();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // gives back a path.
        EXPECT_TRUE(zip.waitForFinished(20000));
        EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
        return dir.filePath(name);
    }
    // One space for each level below the first: "src", " docs", "  guide.txt". The expected lists
    // below are written in this form.
    QStringList ItemTexts(TzipViewer* tree) {
        QStringList texts;
        for (int i = 1; i <= tree->ItemCount(); ++i)
            texts << QString(tree->ItemLevel(i) - 1, QLatin1Char(' ')) + tree->ItemText(i);
        return texts;
    }

    QTemporaryDir dir;
    // Whatever the responder reports through this callback becomes a failure of the running test.
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

TEST_F(RealArchives, FrameOpensArchivesOfTheCommandLine) {
    const QString first = Zip(QStringLiteral("first.zip"));
    const QString second = Zip(QStringLiteral("second.zip"));
    TMainForm form;
    form.SetStartupArchives({first, second});
    form.show();
    // The archives are handed over before show() and their windows appear only as events are
    // handled, so the test waits for both instead of checking at once.
    ASSERT_TRUE(WaitFor([&] { return form.ArchiveWindows().size() == 2; }));
    TMDIChild* window = form.ArchiveWindows().front();
    EXPECT_EQ(window->windowTitle(), first);
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
    TzipViewer* tree = window->ZipTree();
    // Directories first, sorted, names in lower case, every item expanded.
    EXPECT_EQ(ItemTexts(tree), (QStringList{"src", " bin", "  data.bin", " docs", "  empty.txt", "  guide.txt",
                                            " readme.txt"}));
    for (int i = 1; i <= tree->ItemCount(); ++i) {
        // Only items with children are checked for being expanded.
        if (tree->HasItems(i)) {
            EXPECT_TRUE(tree->IsItemExpanded(i)) << i;
        }
    }

    // The search text is in capitals and the item in lower case, so this also checks that case is
    // ignored.
    window->SpeedSearchChange(QStringLiteral("GU"));
    EXPECT_EQ(tree->ItemText(tree->SelectedItem()), "guide.txt");
    const QStringList info = window->InfoPanelTexts();
    EXPECT_EQ(info[0], "3300");
    EXPECT_EQ(info[4], "Deflated(N)");
    EXPECT_TRUE(info[5].endsWith(QLatin1Char('%')));
    EXPECT_EQ(info[6], "-------");  // zip on Unix leaves the DOS attribute byte clear
    EXPECT_FALSE(info[2].isEmpty());
}

// Names far past 255 bytes: every folder of five of 100 characters and both
// files in the deepest one, whose names differ only at their ends.
TEST_F(RealArchives, TheTreeShowsLongNamesWhole) {
    // The letters repeat on purpose to the test's effect: folders four and five bear the names of
    // the first two, so items cannot be told apart by name alone. The full path of a file has 4 +
    // 500 + 4 + 6 = 514 characters.
    QStringList parts;
    for (char c : {'l', 'm', 'n', 'l', 'm'}) parts << QString(100, QLatin1Char(c));
    const QString deep = QStringLiteral("src/") + parts.join(QLatin1Char('/'));
    WriteFile(deep + QStringLiteral("/x.txt"), "x");
    WriteFile(deep + QStringLiteral("/y.txt"), "y");
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(Zip(QStringLiteral("long.zip")), false);
    ASSERT_NE(window, nullptr);
    QStringList expected{QStringLiteral("src"), QStringLiteral(" bin"), QStringLiteral("  data.bin"),
                         QStringLiteral(" docs"), QStringLiteral("  empty.txt"), QStringLiteral("  guide.txt")};
    // The first long folder lies on level 2 and gets one space, the fifth gets five.
    for (int level = 0; level < parts.size(); ++level) expected << QString(level + 1, QLatin1Char(' ')) + parts[level];
    // The two files are on level 7, hence six spaces. "readme.txt" comes after them because the
    // folders of src are listed before its files.
    const QString deepest(6, QLatin1Char(' '));
    expected << deepest + QStringLiteral("x.txt") << deepest + QStringLiteral("y.txt") << QStringLiteral(" readme.txt");
    EXPECT_EQ(ItemTexts(window->ZipTree()), expected);
}

// Links that zip -y stored show as links, with where they lead.
TEST_F(RealArchives, TheTreeShowsLinksAsLinks) {
    // The targets are relative to the directory of the link, src, and are stored as written.
    // encodeName turns the path into the bytes the file system uses.
    ASSERT_EQ(::symlink("docs/guide.txt", QFile::encodeName(dir.filePath("src/to-guide")).constData()), 0);
    ASSERT_EQ(::symlink("docs", QFile::encodeName(dir.filePath("src/to-docs")).constData()), 0);
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    // Zip() is not used here because it does not pass -y; without it, zip follows links and stores
    // what they lead to.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                                      QStringLiteral("links.zip"), QStringLiteral("src")});
    ASSERT_TRUE(zip.waitForFinished(20000));
    ASSERT_EQ(zip.exitCode(), 0);
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(dir.filePath("links.zip"), false);
    ASSERT_NE(window, nullptr);
    TzipViewer* tree = window->ZipTree();
    QStringList shown;
    for (int i = 1; i <= tree->ItemCount(); ++i)
        shown << QString(tree->ItemLevel(i) - 1, QLatin1Char(' ')) +
                     LinkShownText(tree->ItemText(i), tree->ItemAt(i)->data(0, TzipViewer::kLinkTargetRole).toString());
    // Sorting frees the check from where the tree puts links. Spaces sort before letters, so
    // deeper items come first. "to-docs" must be a single item: if it were followed as a
    // directory, "guide.txt" would be listed twice.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"  data.bin", "  empty.txt", "  guide.txt", " bin", " docs", " readme.txt",
                                  " to-docs \u2192 docs", " to-guide \u2192 docs/guide.txt", "src"}));
}

TEST_F(RealArchives, NonArchiveIsRefusedAndNoWindowStays) {
    WriteFile("notes.zip", "This is plain text, not an archive.\n");
    // Both boxes have to be announced before the window is opened, in the order in which they
    // appear.
    user.ExpectBox("Invalid zip, \"EndOfZip Marker\" not found !");  // the engine reports first
    user.ExpectBox(kInvalid);
    TMainForm form;
    form.show();
    EXPECT_EQ(form.OpenArchiveWindow(dir.filePath("notes.zip"), false), nullptr);
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(user.Boxes().empty());
    const auto& box = user.Boxes().back();
    EXPECT_EQ(box.caption, "Tarvo 1.8 [Error]");
    EXPECT_EQ(box.icon, MB_ICONSTOP);
    EXPECT_EQ(box.buttons, MB_OK);
}

TEST_F(RealArchives, ArchiveCommentOpensTheEditorWhenTheSettingAsks) {
    const QString commented = Zip(QStringLiteral("commented.zip"), "Made for the test.\n");
    const QString plain = Zip(QStringLiteral("plain.zip"));
    struct Case {
        QString path;
        bool setting;
        bool editor;
    };
    // The editor comes up only when the archive has a comment and the setting is on; each of the
    // other two rows lacks one of these.
    for (const Case& c : {Case{commented, true, true}, Case{commented, false, false}, Case{plain, true, false}}) {
        SCOPED_TRACE(c.path.toStdString() + (c.setting ? " on" : " off"));
        int shown = 0;
        QString caption, text;
        // Whatever editor comes up is looked at and closed.
        QTimer poll;
        // The timer keeps firing inside the editor's own event loop, where it reads and closes the
        // editor. A repeating timer also suits the rows in which no editor may appear. It is
        // declared after the variables it writes to, so it is destroyed before them.
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* editor = qobject_cast<TCommentFrm*>(QApplication::activeModalWidget())) {
                ++shown;
                caption = editor->windowTitle();
                text = editor->Memo()->toPlainText();
                editor->reject();
            }
        });
        poll.start();
        // Set before the window is opened, which is when the archive is read.
        Settings().ShowComment = c.setting;
        TMainForm form;
        form.show();
        ASSERT_NE(form.OpenArchiveWindow(c.path, false), nullptr);
        EXPECT_EQ(shown, 0);  // posted, not called from inside the opening
        // Long enough for the posted call to run and for about twelve ticks of the 5 ms timer, so
        // an unwanted editor would be noticed as well.
        QTest::qWait(60);
        EXPECT_EQ(shown, c.editor ? 1 : 0);
        if (c.editor) {
            EXPECT_EQ(caption, "Edit Zip File Comment");
            // The comment was written with a line break at its end, which the editor's text does
            // not have.
            EXPECT_EQ(text, "Made for the test.");
        }
    }
}

// AES entries show their real method and the encrypted mark; the Encryption
// setting reaches the engine of an open window and follows the menu.
TEST_F(RealArchives, AesEntriesAndTheEncryptionSetting) {
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(dir.path());
    sevenZip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                                           QStringLiteral("-psecret"), QStringLiteral("aes.zip"), QStringLiteral("src")});
    ASSERT_TRUE(sevenZip.waitForFinished(20000));
    ASSERT_EQ(sevenZip.exitCode(), 0) << sevenZip.readAllStandardError().toStdString();
    // Set before the window is opened: its engine must start out with AES-256.
    Settings().Encryption = 1;
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(dir.filePath(QStringLiteral("aes.zip")), false);
    ASSERT_NE(window, nullptr);
    // The pointer is kept across the menu action below, so the last check shows that the engine
    // already open was changed, not a new one.
    engine::TZipFile* zip = RealZip(*window);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->Encryption, engine::EncryptionKind::Aes256);

    window->SpeedSearchChange(QStringLiteral("GU"));
    const QStringList info = window->InfoPanelTexts();
    // The entry is encrypted with AES, yet the panel must name the compression used beneath it,
    // the same text as for the plain archive.
    EXPECT_EQ(info[4], "Deflated(N)");
    EXPECT_EQ(info[6].left(1), "*");

    auto* traditional = form.findChild<QAction*>(QStringLiteral("Traditional1"));
    ASSERT_NE(traditional, nullptr);
    // trigger() runs the action as a click in the menu would, which must change both the stored
    // setting and the open engine.
    traditional->trigger();
    EXPECT_EQ(Settings().Encryption, 0);
    EXPECT_EQ(zip->Encryption, engine::EncryptionKind::Traditional);
}

// With `true` as second argument the path need not exist: nothing has created new.zip, and still a
// window opens, with no items.
TEST_F(RealArchives, NewArchiveStartsEmpty) {
    TMainForm form;
    form.show();
    const QString path = dir.filePath("new.zip");
    TMDIChild* window = form.OpenArchiveWindow(path, true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ZipTree()->ItemCount(), 0);
}

// The window over a real archive, drawn to a PNG beside the test for people to look at.
TEST_F(RealArchives, RenderingShowsEveryPanel) {
    const QString path = Zip(QStringLiteral("render.zip"));
    TMainForm form;
    // A fixed size set before showing, so that the position checks below do not depend on a
    // default size.
    form.resize(820, 560);
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(path, false);
    ASSERT_NE(window, nullptr);
    // The archive window sits inside an MDI subwindow, its parent widget; maximising that gives
    // the panels the whole area.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->showMaximized();
    window->SpeedSearchChange(QStringLiteral("readme"));
    // Lets pending layout and paint events run before the form is grabbed.
    QTest::qWait(50);
    const QImage image = form.grab().toImage();
    // The macro has to be a string literal, since it is joined with the file name at compile time.
    const QString out = QStringLiteral(TARVO_GUI_RENDER_DIR "/archive_window.png");
    QDir().mkpath(QFileInfo(out).path());
    EXPECT_TRUE(image.save(out));

    for (const char* name : {"CtrlPanel", "Header1", "CtrlZipFile", "SpeedSearch", "Ctrldirs", "Memo1", "StatusLine",
                             "QueltGauge1", "QueltGauge2"}) {
        auto* panel = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_TRUE(panel->isVisible()) << name;
        // The panel's rectangle is moved into the form's coordinates, because the image was
        // grabbed from the form. A panel cut off at the edge then fails the containment check.
        const QRect r(panel->mapTo(&form, QPoint(0, 0)), panel->size());
        EXPECT_TRUE(image.rect().contains(r)) << name;
        EXPECT_GE(r.width(), 20) << name;
        EXPECT_GE(r.height(), 12) << name;
    }
    // The two trees sit side by side, the information panel above them.
    auto* zipTree = window->findChild<QWidget*>("CtrlZipFile");
    auto* dirTree = window->findChild<QWidget*>("Ctrldirs");
    auto* info = window->findChild<QWidget*>("CtrlPanel");
    EXPECT_LT(zipTree->mapTo(&form, QPoint(0, 0)).x(), dirTree->mapTo(&form, QPoint(0, 0)).x());
    // The point taken is the panel's bottom edge, so the whole panel must lie above the top of the
    // tree.
    EXPECT_LT(info->mapTo(&form, QPoint(0, info->height())).y(), zipTree->mapTo(&form, QPoint(0, 0)).y());
    // Something is drawn in the archive tree: its items.
    const QRect treeRect(zipTree->mapTo(&form, QPoint(0, 0)), zipTree->size());
    const QImage tree = image.copy(treeRect);
    // Every second pixel in each direction is sampled. More than three colours are required, so a
    // tree area of plain background fails.
    QSet<QRgb> colours;
    for (int y = 0; y < tree.height(); y += 2)
        for (int x = 0; x < tree.width(); x += 2) colours.insert(tree.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    // The search above selected readme.txt, whose size is 40 times 19 bytes.
    EXPECT_EQ(window->InfoPanelTexts()[0], "760");
}

}  // namespace
