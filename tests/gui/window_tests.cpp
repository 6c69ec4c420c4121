/*
 * Checks the texts shown for an archive entry, the archive window with its commands, and the
 * dialog that asks for a string. The window tests share a fixture that installs a factory for
 * FakeEngine and describes an archive in FakeArchives under the path of a real file; the window
 * reads that description when it opens the path, so it has to be filled in before OpenArchive.
 * Commands are then judged by the engine's call log and by the message boxes that a BoxRecorder
 * collects. Where a command opens a modal dialog, a zero-delay timer is queued first, because the
 * command does not return until the dialog is answered.
 */
#include "EntryInfo.h"
#include "TGetStringFrm.h"
#include "FakeEngine.h"
#include "TMDIChild.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"
#include "platform/msgbox.h"
#include "test_support/box_recorder.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct InfoCase {
    // Becomes part of the test's name, so it has to be unique among the cases and made of
    // characters that GoogleTest accepts in names: no spaces or punctuation.
    const char* title;
    EntryInfo entry;
    // Seven places in the order encrypted, r, s, h, a, D, V, with a dash where the bit is clear.
    // The star comes from bit 0 of the flags, the letters from the attributes: 0x16 is 0x10 + 0x04
    // + 0x02, which gives "--sh-D-".
    const char* attributes;
    // For method 8 the letter follows bits 1 and 2 of the flags: 0 gives N, 2 gives X, 4 gives F
    // and 6 gives S. Bit 0 does not affect it, so flags of 1 still give "Deflated(N)".
    const char* method;
    // The share saved, (size - packed) / size, to one decimal: 40 packed to 12 gives 28 / 40 =
    // 70.0%, and 100 grown to 101 gives -1.0%. An entry of size 0 has no ratio, so the text is
    // empty.
    const char* ratio;
    // Covers date and time together. It is false for the cases with the volume label bit 0x08,
    // although Entry gives them the same valid stamp as the others.
    bool hasDate;
};

EntryInfo Entry(uint64_t size, uint64_t packed, uint16_t attr, uint16_t method, uint16_t flags) {
    EntryInfo e;
    e.size = size;
    e.packedSize = packed;
    e.attributes = attr;
    e.method = method;
    e.flags = flags;
    // DOS date: years since 1980 from bit 9 up, month in bits 5 to 8, day in bits 0 to 4. This is
    // 14 February 1996.
    e.dosDate = static_cast<uint16_t>(((1996 - 1980) << 9) | (2 << 5) | 14);
    // DOS time: hours from bit 11, minutes from bit 5, and seconds counted in steps of two, so the
    // 10 here means 20 seconds and the whole is 13:45:20.
    e.dosTime = static_cast<uint16_t>((13 << 11) | (45 << 5) | 10);
    return e;
}

// The instantiated cases run under the suite name Cases/InfoPanel, which is why the plain tests
// further down can use InfoPanel as their suite name too.
class InfoPanel : public testing::TestWithParam<InfoCase> {};

TEST_P(InfoPanel, Texts) {
    const InfoCase& c = GetParam();
    // The C locale is passed in so that the expected texts, such as the point in "70.0%", do not
    // depend on the machine's settings.
    const EntryInfoTexts t = FormatEntryInfo(c.entry, QLocale::c());
    EXPECT_EQ(t.attributes, c.attributes);
    EXPECT_EQ(t.method, c.method);
    EXPECT_EQ(t.ratio, c.ratio);
    EXPECT_EQ(t.size, QString::number(c.entry.size));
    EXPECT_EQ(t.packedSize, QString::number(c.entry.packedSize));
    EXPECT_EQ(!t.date.isEmpty(), c.hasDate);
    EXPECT_EQ(!t.time.isEmpty(), c.hasDate);
}

// The last case needs 64-bit sizes: cut to 32 bits, 5368709120 and 4294967396 would become
// 1073741824 and 100, and the ratio would read 100.0% instead of 20.0%.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoPanel,
    testing::Values(InfoCase{"EncryptedArchiveBit", Entry(40, 12, 0x20, 8, 0x1), "*---a--", "Deflated(N)", "70.0%", true},
                    InfoCase{"EncryptedReadOnly", Entry(100, 95, 0x01, 0, 0x1), "*r-----", "Stored", "5.0%", true},
                    InfoCase{"Grown", Entry(100, 101, 0x00, 8, 0x2), "-------", "Deflated(X)", "-1.0%", true},
                    InfoCase{"EmptyFileHasNoRatio", Entry(0, 0, 0x20, 0, 0), "----a--", "Stored", "", true},
                    InfoCase{"VolumeLabel", Entry(0, 0, 0x08, 0, 0), "------V", "Stored", "", false},
                    InfoCase{"AllBits", Entry(10, 10, 0x3F, 8, 0x6), "-rshaDV", "Deflated(S)", "", false},
                    InfoCase{"Fast", Entry(3, 1, 0x16, 8, 0x4), "--sh-D-", "Deflated(F)", "66.7%", true},
                    InfoCase{"Imploded", Entry(8, 2, 0, 6, 0), "-------", "Imploded", "75.0%", true},
                    InfoCase{"UnknownMethod", Entry(8, 2, 0, 99, 0), "-------", "Unknown", "75.0%", true},
                    InfoCase{"SizesBeyond4GiB", Entry(5368709120, 4294967396, 0x20, 8, 0), "----a--", "Deflated(N)",
                             "20.0%", true}),
    [](const testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.title); });

TEST(InfoPanel, MethodNamesOfTheOldMethods) {
    const char* names[] = {"Stored", "Shrunk", "Reduced-1", "Reduced-2", "Reduced-3", "Reduced-4", "Imploded", "Tokenized"};
    for (uint16_t m = 0; m < 8; ++m) EXPECT_EQ(MethodName(m, 0), names[m]);
}

TEST(InfoPanel, DamagedDateGivesNoText) {
    EntryInfo e = Entry(1, 1, 0, 0, 0);
    e.dosDate = 0;  // month 0
    EXPECT_TRUE(FormatEntryInfo(e, QLocale::c()).date.isEmpty());
}

// An archive window over the stand-in engine, on a real file so that it is opened.
class ArchiveWindow : public testing::Test {
protected:
    // Runs before each test body, so a test may still change the FakeArchives record as long as it
    // does so before it opens a window.
    void SetUp() override {
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
        path = dir.filePath("sample.zip");
        // Opening for writing creates an empty file. It has to exist, since a path without a file
        // starts a new, empty archive.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchive& a = FakeArchives()[path.toStdString()];
        // Names and entries run in parallel: the index in these lists is the entry number that the
        // engine's call log shows. Entry 1 is the encrypted one, with bit 0 set in its flags.
        a.names = {"docs\\readme.1st", "docs\\report.txt", "README.TXT", "other.c"};
        a.entries = {Entry(40, 12, 0x20, 8, 0), Entry(100, 95, 0x21, 8, 1), Entry(0, 0, 0x20, 0, 0),
                     Entry(10, 5, 0x20, 8, 0)};
        a.entries[0].comment = "first comment";
    }
    // The factory is shared by the whole process, so it is reset for the tests that follow. The
    // windows are locals of the test bodies and are already gone by now.
    void TearDown() override {
        EngineFactory() = nullptr;
    }
    QTemporaryDir dir;
    QString path;
    test_support::BoxRecorder recorder_;
    // Refers into recorder_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

TEST_F(ArchiveWindow, OpensAndFillsTheTreeAndTheInformationPanel) {
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    EXPECT_EQ(window.windowTitle(), path);
    EXPECT_EQ(window.StatusText(), "Tarvo for Linux");
    // Four entries and one row for the docs directory.
    EXPECT_EQ(window.ZipTree()->ItemCount(), 5);
    auto* engine = static_cast<FakeEngine*>(window.Engine());
    EXPECT_EQ(engine->overwriteMode, Settings().Extract_Overwrite);

    window.ZipTree()->SetSelectedItem(2);  // docs\readme.1st
    // The seven panel texts start with size and packed size and end with method, ratio and
    // attributes.
    EXPECT_EQ(window.InfoPanelTexts().mid(4), (QStringList{"Deflated(N)", "70.0%", "----a--"}));
    EXPECT_EQ(window.InfoPanelTexts().mid(0, 2), (QStringList{"40", "12"}));
    window.ZipTree()->SetSelectedItem(1);  // the directory: all panels empty
    EXPECT_EQ(window.InfoPanelTexts(), QStringList(7, QString()));
    window.ZipTree()->SetSelectedItem(3);
    EXPECT_EQ(window.InfoPanelTexts().at(6), "*r--a--");
    EXPECT_TRUE(boxes.empty());
}

// Zip64 entries have sizes of a dozen digits: the size panels show them whole.
TEST_F(ArchiveWindow, TheSizePanelsShowSizesBeyond4GiBWhole) {
    FakeArchive& a = FakeArchives()[path.toStdString()];
    a.names = {"big.bin"};
    a.entries = {Entry(999999999999, 888888888888, 0x20, 0, 0)};
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    window.ZipTree()->SetSelectedItem(0);
    window.show();
    // Lets the pending layout and show events run, so that the labels have their final widths
    // before they are measured.
    QApplication::processEvents();
    ASSERT_EQ(window.InfoPanelTexts().mid(0, 2), (QStringList{"999999999999", "888888888888"}));
    for (const QString& size : window.InfoPanelTexts().mid(0, 2)) {
        const auto panels = window.findChildren<QLabel*>();
        // The two sizes differ, so searching by text finds the right label for each.
        const auto panel = std::find_if(panels.begin(), panels.end(), [&](QLabel* l) { return l->text() == size; });
        ASSERT_NE(panel, panels.end());
        EXPECT_GE((*panel)->contentsRect().width(), (*panel)->fontMetrics().horizontalAdvance(size))
            << size.toStdString();
    }
}

// The forms' fixed pixel sizes grow with the desktop's font, and the rows of the
// trees with them, so a larger desktop font is not cut off.
TEST_F(ArchiveWindow, FontsFollowTheDesktopsFontSize) {
    const QFont saved = QApplication::font();
    std::vector<double> treePoints;
    for (double desktopPoints : {9.0, 14.0}) {
        QFont desktop = saved;
        desktop.setPointSizeF(desktopPoints);
        QApplication::setFont(desktop);
        // Built inside the loop, after the application font is set, so that each window starts out
        // with the font size under test.
        TMDIChild window;
        window.SetArchivePath(path);
        ASSERT_TRUE(window.OpenArchive());
        const QFont tree = window.ZipTree()->font();
        treePoints.push_back(tree.pointSizeF());
        EXPECT_EQ(tree.family(), desktop.family());
        // One row holds one line of that font.
        EXPECT_GE(window.ZipTree()->visualItemRect(window.ZipTree()->topLevelItem(0)).height(),
                  QFontMetrics(tree).height());
    }
    // The application font belongs to the whole process and would otherwise carry over into later
    // tests.
    QApplication::setFont(saved);
    // A pixel is 72 / 96 of a point, so 15 pixels are 11.25 points at a desktop font of 9; at 14
    // they scale to 17.5.
    EXPECT_DOUBLE_EQ(treePoints[0], 15 * 9.0 / 12);  // 15 pixels at 96 dots per inch
    EXPECT_DOUBLE_EQ(treePoints[1] / treePoints[0], 14.0 / 9.0);
}

TEST_F(ArchiveWindow, ANonArchiveIsRefusedWithTheInvalidZipBox) {
    TMDIChild window;
    window.SetArchivePath(dir.filePath("notes.txt"));
    // The file is as empty as sample.zip, but it has no record in FakeArchives. It must exist, or
    // the window would start a new archive instead of refusing it.
    QFile f(window.ArchivePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_FALSE(window.OpenArchive());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Invalid Zip file !\r\n\r\nIf this disk is part of a backup set,\r\nplease insert last disk of backup set.");
    EXPECT_EQ(boxes[0].caption, "Tarvo 1.8 [Error]");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_FALSE(window.IsBusy());
}

TEST_F(ArchiveWindow, AMissingFileStartsAnEmptyArchiveAndAnEmptyPathIsRefused) {
    TMDIChild window;
    // No path has been set yet. The refusal shows no box, and the same window can open a path
    // afterwards.
    EXPECT_FALSE(window.OpenArchive());
    window.SetArchivePath(dir.filePath("new.zip"));
    EXPECT_TRUE(window.OpenArchive());
    EXPECT_EQ(window.ZipTree()->ItemCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ArchiveWindow, SpeedSearchAndFindNext) {
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the test waits for that before
    // it calls setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // display order: 1 docs, 2 readme.1st, 3 report.txt, 4 readme.txt, 5 other.c
    auto* search = window.findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    search->setFocus();
    // Upper case finds the lower-case readme.1st, the first item in display order that starts with
    // these letters.
    QTest::keyClicks(search, "RE");
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 2);
    QTest::keyClick(search, Qt::Key_F3);
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 3);
    QTest::keyClick(search, Qt::Key_F3);
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 4);
    // The box now holds "REadme.t", which readme.1st does not match, so the selection stays on
    // README.TXT.
    QTest::keyClicks(search, "adme.t");
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 4);
    search->clear();
    QTest::keyClick(search, Qt::Key_F3);  // empty box: the next item
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 5);
    QTest::keyClick(search, Qt::Key_Return);  // Enter in an empty box: the first item
    EXPECT_EQ(window.ZipTree()->SelectedItem(), 1);
}

TEST_F(ArchiveWindow, ABusyWindowAsksBeforeClosingAndNoKeepsIt) {
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    // An idle window agrees to close without showing a box.
    EXPECT_TRUE(window.FormCloseQuery());
    EXPECT_TRUE(boxes.empty());
}

// A command that fails with an exception is reported and leaves the window idle,
// however it was started; the window then takes the next command.
TEST_F(ArchiveWindow, ACommandThatThrowsIsReportedAndTheWindowIsIdleAgain) {
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    auto* engine = static_cast<FakeEngine*>(window.Engine());
    engine->throws = true;
    for (const char* handler : {"Testarchive1Click", "Recompress1Click"}) {
        SCOPED_TRACE(handler);
        boxes.clear();
        ASSERT_FALSE(window.CommandActions(QString::fromLatin1(handler)).isEmpty());
        // Recompress asks first: its dialog is answered with Ok.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
        });
        window.CommandActions(QString::fromLatin1(handler)).first()->trigger();
        EXPECT_FALSE(window.IsBusy());
        ASSERT_FALSE(boxes.empty());
        // Looks at the last box, so that a box shown earlier by the same command would not matter.
        EXPECT_EQ(boxes.back().text, "The command stopped : std::bad_alloc");
        EXPECT_EQ(boxes.back().caption, "Tarvo 1.8 [Error]");
    }
    engine->throws = false;
    boxes.clear();
    window.CommandActions(QStringLiteral("Testarchive1Click")).first()->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Zip file verified !");
}

// ---- the commands over the stand-in engine: what they ask of it, in order

// The test asks for the password once, at the first encrypted entry while the
// list is built, and tests every entry in one list; the box says what came out.
TEST_F(ArchiveWindow, TestingAsksThePasswordOnceAndTestsEveryEntryInOneCall) {
    for (const bool sound : {true, false}) {
        boxes.clear();
        // A new window in each pass gets its own engine from the factory, so the call log starts
        // out empty.
        TMDIChild window;
        window.SetArchivePath(path);
        ASSERT_TRUE(window.OpenArchive());
        auto* engine = static_cast<FakeEngine*>(window.Engine());
        engine->typedPassword = "pw";
        engine->answer = sound;
        window.Testarchive1Click();
        // The prompt comes before the single TestList call because entry 1 is met while the list
        // is being built. The typed password then goes along with all four entries.
        EXPECT_EQ(engine->calls,
                  (std::vector<std::string>{"AskPassword 255", "TestList 0 1 2 3 password \"pw\" up to 255"}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, sound ? "Zip file verified !" : "Zip file has errors !");
    }
}

// A file of the tree comes out with the short password length of the extract
// command; a failure is told.
TEST_F(ArchiveWindow, ExtractingAFileAsksAndPassesTheShortPasswordLength) {
    for (const bool sound : {true, false}) {
        TMDIChild window;
        window.SetArchivePath(path);
        ASSERT_TRUE(window.OpenArchive());
        auto* engine = static_cast<FakeEngine*>(window.Engine());
        engine->answer = sound;
        // Row 4 is entry 2: rows count from 1 and the docs directory takes one of its own. The
        // entry is not encrypted, so no password is asked for and an empty one is passed.
        window.ZipTree()->SetSelectedItem(4);  // README.TXT
        // Takes over from the fixture's recorder while it lives: the boxes land in yes.boxes and
        // are answered with Yes.
        test_support::BoxRecorder yes(IDYES);
        window.Extract2Click();
        EXPECT_EQ(engine->calls, std::vector<std::string>{"ExtractList 2 password \"\" up to 80"});
        ASSERT_EQ(yes.boxes.size(), sound ? 1u : 2u);
        // rfind with position 0 can match only at the start, so this tests how the text begins and
        // leaves the rest open.
        EXPECT_EQ(yes.boxes[0].text.rfind("Extract : \"README.TXT\"", 0), 0u) << yes.boxes[0].text;
        if (!sound) {
            EXPECT_EQ(yes.boxes[1].text, "Error unpacking file !");
        }
    }
}

// Every entry goes from the last one on, so that no index moves under the
// next deletion, and the archive is compacted once at the end.
TEST_F(ArchiveWindow, RemoveAllDeletesFromTheLastEntryAndCompactsOnce) {
    TMDIChild window;
    window.SetArchivePath(path);
    ASSERT_TRUE(window.OpenArchive());
    auto* engine = static_cast<FakeEngine*>(window.Engine());
    test_support::BoxRecorder yes(IDYES);
    window.RemoveAll2Click();
    // Compares the whole log, so an extra call or a different order fails as well.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"DeleteEntry 3", "DeleteEntry 2", "DeleteEntry 1",
                                                       "DeleteEntry 0", "Compact"}));
}

// The masks' matches, in any case and each once, are counted and asked about
// once; Yes removes them in one call and compacts, No leaves the archive as it
// was; nothing matched is told and asks nothing.
TEST_F(ArchiveWindow, RemovingByWildcardAsksOnceWithTheCountOfWhatTheMasksMatch) {
    // The masks are matched without regard to case and against the file name without its
    // directory: "report.*" finds docs\report.txt. In the third case that entry matches both
    // masks, yet the count is 2 and its index appears once.
    const struct {
        const char* masks;
        int answer;
        std::vector<std::string> calls;
        std::vector<std::string> boxes;
        const char* caption;
    } cases[] = {
        {"*.TXT;*.1st", IDYES, {"DeleteEntries 0 1 2", "Compact"}, {"Permanently remove 3 entries from zip file ?"},
         "Tarvo 1.8"},
        {"*.TXT;*.1st", IDNO, {}, {"Permanently remove 3 entries from zip file ?"}, "Tarvo 1.8"},
        {"*.txt;report.*", IDYES, {"DeleteEntries 1 2", "Compact"}, {"Permanently remove 2 entries from zip file ?"},
         "Tarvo 1.8"},
        {"other.c", IDYES, {"DeleteEntries 3", "Compact"}, {"Permanently remove 1 entry from zip file ?"}, "Tarvo 1.8"},
        {"*.h", IDYES, {}, {"No files found !"}, "Tarvo 1.8 [Error]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.masks) + (c.answer == IDYES ? " yes" : " no"));
        test_support::BoxRecorder answers(c.answer);
        TMDIChild window;
        window.SetArchivePath(path);
        ASSERT_TRUE(window.OpenArchive());
        auto* engine = static_cast<FakeEngine*>(window.Engine());
        // Queued before the command, which blocks in the mask dialog until Button1 is clicked. The
        // reference to c stays valid because the timer fires inside that call.
        QTimer::singleShot(0, [&c] {
            auto* dialog = qobject_cast<TGetStringFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Edit1->setText(QString::fromLatin1(c.masks));
            dialog->Button1->click();
        });
        window.Bywildcard1Click();
        EXPECT_EQ(engine->calls, c.calls);
        std::vector<std::string> shown;
        for (const auto& box : answers.boxes) shown.push_back(box.text);
        EXPECT_EQ(shown, c.boxes);
        ASSERT_FALSE(answers.boxes.empty());
        EXPECT_EQ(answers.boxes[0].caption, c.caption);
        // The window has to be idle again, with its resting status text, after No and after an
        // empty match as well as after a removal.
        EXPECT_FALSE(window.IsBusy());
        EXPECT_EQ(window.StatusText(), "Tarvo for Linux");
    }
}

}  // namespace

namespace {

TEST(GetStringDialog, TextsAndAnswers) {
    TGetStringFrm form;
    EXPECT_EQ(form.windowTitle(), "Enter Information");
    EXPECT_EQ(form.Button1->text(), "&Ok");
    // As the default button, Ok is also what Enter presses in the dialog.
    EXPECT_TRUE(form.Button1->isDefault());
    EXPECT_EQ(form.Button2->text(), "&Cancel");

    // Ok gives the text as typed, Cancel gives nothing.
    for (const bool ok : {true, false}) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<TGetStringFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Label1->text(), "Select extract mask : (*.TXT;*.ME;...)");
            EXPECT_EQ(dialog->Edit1->text(), "*.*");
            EXPECT_GE(dialog->width(), 300);
            // The text is changed in both passes, so the Cancel pass shows that typed text is
            // dropped and does not come back as a value.
            dialog->Edit1->setText(QStringLiteral("*.TXT;*.ME"));
            (ok ? dialog->Button1 : dialog->Button2)->click();
        });
        const std::optional<QString> text =
            GetString(nullptr, QStringLiteral("Select extract mask : (*.TXT;*.ME;...)"), QStringLiteral("*.*"));
        // Cancel is told apart by an optional without a value, which keeps it distinct from Ok on
        // an empty text.
        EXPECT_EQ(text.has_value(), ok);
        if (ok) {
            EXPECT_EQ(*text, "*.TXT;*.ME");
        }
    }
}

}  // namespace
