// The test, view and run commands of the archive window over the real engine,
// on archives Info-ZIP zip makes while the test runs: the internal and the
// external test, the editor and the write-back of an edited entry, the ANSI
// viewer, the associated program and the directory tree's double click.
#include "AssociatedProgram.h"
#include "ExternalTest.h"
#include "IniSettings.h"
#include "TAnsiClrFrm.h"
#include "TDoneEditingFrm.h"
#include "TGetStringFrm.h"
#include "TMDIChild.h"
#include "TViewerFrm.h"
#include "RealEngine.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/scripted_responder.h"
#include "test_support/host_files.h"
#include "test_support/run_program.h"
#include "test_support/zip_layout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Calls the archive window's command handlers directly on small archives built in a temporary
// folder. A handler blocks until its dialogs are closed, so each test queues its answers first:
// WhenShown for a Qt window, the scripted responder for message boxes and passwords. Once the
// handler returns, the archive is checked with unzip or byte by byte, along with the window's
// state and the temporary folder. Settings, the engine factory, the desktop handler and TMPDIR are
// process-wide, so ViewCommands sets them up and puts them back around each test.
const char* const kChanged = "File has changed, update Zip file ?";

// Runs `act` on the first widget of type T that is shown (a modal one, or any
// top-level), once the command under test has opened it.
template <typename T>
void WhenShown(const std::function<void(T&)>& act) {
    // Has no parent and outlives this function: it ticks inside the event loop the command runs
    // later, and deletes itself once it has found the widget or given up.
    auto* poll = new QTimer;
    // Shared, because the count has to live on in the callback after this function has returned.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
        // The modal widget is tried first; the loop over the top-level widgets finds windows that
        // are not modal, such as TDoneEditingFrm.
        T* found = qobject_cast<T*>(QApplication::activeModalWidget());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (found) break;
            if (w->isVisible()) found = qobject_cast<T*>(w);
        }
        if (found) {
            poll->deleteLater();
            act(*found);
        } else if (++*tries > 500) {
            // Reached at the 501st miss, about five seconds at one tick every 10 ms.
            poll->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
            // Closing a leftover dialog lets the blocked command return, so the test fails instead
            // of hanging.
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    poll->start(10);
}

// Moves the cursor to the end first, so the text is appended wherever the viewer had left the
// cursor.
void Type(TViewerFrm& viewer, const QString& text) {
    viewer.Memo()->moveCursor(QTextCursor::End);
    viewer.Memo()->insertPlainText(text);
}

class ViewCommands : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        InstallZipFileEngine();
        ASSERT_TRUE(dir.isValid());
        // Working copies go to a folder of their own, apart from the sources, archives and
        // scripts, so that Leftovers can expect it to be empty.
        tmp = dir.filePath("tmp");
        QDir().mkpath(tmp);
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.toLocal8Bit());
        // win.ini lives beside the INI file.
        InstallIniSettings(dir.filePath("tarvo.ini").toStdString());
        SettingsStorage() = {};
        previousHandler_ = DesktopHandler();
        // Keeps the machine's own file associations out of the tests; the ones that count come
        // from win.ini through Associate.
        DesktopHandler() = [](const QString&) { return QString(); };
    }
    void TearDown() override {
        qputenv("TMPDIR", previousTmp_);
        DesktopHandler() = previousHandler_;
        InstallIniSettings("");
        SettingsStorage() = {};
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }

    // Files go below src, where zip runs, so the relative name given here becomes the entry name;
    // docs/a.txt also makes the docs folder.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath("src/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // zip ARGS ARCHIVE NAMES..., run in the folder of the files.
    QString Zip(const QString& archive, const QStringList& names, const QStringList& args = {}) {
        // -X leaves out extra file attributes, which the tests have no use for.
        QStringList argv{QStringLiteral("-q"), QStringLiteral("-X")};
        // Options come before the archive and names after it. zip updates an archive that already
        // exists, replacing an entry of the same name.
        argv << args << dir.filePath(archive) << names;
        QProcess zip;
        zip.setWorkingDirectory(dir.filePath("src"));
        zip.start(QStringLiteral("zip"), argv);
        EXPECT_TRUE(zip.waitForFinished(20000));
        EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
        return dir.filePath(archive);
    }
    // The window has no parent, so the caller owns it.
    std::unique_ptr<TMDIChild> Open(const QString& archive) {
        auto window = std::make_unique<TMDIChild>();
        window->SetArchivePath(archive);
        EXPECT_TRUE(window->OpenArchive());
        return window;
    }
    // The search moves the tree's selection; the assertion makes sure it landed on the wanted
    // entry, as a command would otherwise act on another one.
    static void Select(TMDIChild& window, const QString& name) {
        window.SpeedSearchChange(name);
        ASSERT_EQ(window.ZipTree()->ItemText(window.ZipTree()->SelectedItem()), name);
    }
    // An archive of the one file `name` holding `data` (zip given `args`), open in
    // a window with that entry selected; `archive` and `original` describe it.
    std::unique_ptr<TMDIChild> OpenEntry(const QString& name, const QByteArray& data, const QStringList& args = {}) {
        Write(name, data);
        archive = Zip(QFileInfo(name).baseName() + ".zip", {name}, args);
        // Read before the window opens the archive, so that a later comparison notices a change
        // made by opening as well.
        original = Bytes(archive);
        auto window = Open(archive);
        // The tree shows bare file names, so the folder part is dropped.
        Select(*window, QFileInfo(name).fileName());
        return window;
    }
    // Once the editor opens: `text` typed at the end of its text, and the editor closed.
    static void EditInEditor(const QString& text) {
        // Only arms the edit, so it must be called before the command that opens the editor.
        // Closing the edited viewer is what leads to the question whether to update the archive.
        WhenShown<TViewerFrm>([text](TViewerFrm& v) {
            Type(v, text);
            v.close();
        });
    }
    // Gives empty bytes when the file cannot be opened, which lets a caller poll for a file that
    // is not there yet.
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Checks results with a program independent of the engine under test. Arguments go as a list,
    // so names need no quoting.
    static test_support::RunResult Unzip(const QStringList& args) {
        std::vector<std::string> argv{"unzip"};
        for (const QString& a : args) argv.push_back(a.toStdString());
        return test_support::RunProgram(argv);
    }
    // An executable script; its text is the body of a shell script.
    QString Script(const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        // Linux refuses to run a file that is still open for writing, so the script is closed
        // before anything can start it.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    void Associate(const QString& extension, const QString& program) {
        QFile f(dir.filePath("win.ini"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The file is opened for appending, so the section header is written once, before the
        // first association.
        if (f.size() == 0) f.write("[Extensions]\n");
        // For txt this gives a line like "txt=/path/edit.sh ^.txt", where the caret takes the
        // place of the file's path without its extension.
        f.write((extension + "=" + program + " ^." + extension + "\n").toUtf8());
    }
    // Working copies and one-entry archives are gone once a command has returned.
    QStringList Leftovers() const { return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir dir;
    QString tmp;
    QString archive;
    QByteArray original;
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};

private:
    QByteArray previousTmp_;
    DesktopHandlerQuery previousHandler_;
};

// ---- the internal test

TEST_F(ViewCommands, TestVerifiesAGoodArchiveAndReportsADamagedOne) {
    Write("a.txt", QByteArray("first file\n").repeated(50));
    Write("b.txt", QByteArray("second file\n").repeated(50));
    // Stored without compression, so that a changed data byte later shows up as a checksum error
    // and not as a broken compressed stream.
    const QString path = Zip("t.zip", {"a.txt", "b.txt"}, {"-0"});
    {
        auto window = Open(path);
        user.ExpectBox("Zip file verified !");
        window->Testarchive1Click();
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8");
        EXPECT_EQ(user.Boxes()[0].icon, 0u);
        EXPECT_FALSE(window->IsBusy());
        EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
    }
    // One byte of the second entry's stored data changed.
    auto bytes = test_support::ReadFile(path.toStdString());
    const auto members = test_support::ReadZipMembers(bytes);
    // Byte 10 of "second file" is the last e; flipping one bit makes it E. The length and the
    // headers stay valid.
    bytes[members[1].dataOffset + 10] ^= 0x20;
    test_support::WriteFile(path.toStdString(), bytes);
    user.Clear();
    auto window = Open(path);
    // No lets the test run on to its end, where the second box sums up the result.
    user.ExpectBox("Crc mismatch, cancel processing ?", IDNO);
    user.ExpectBox("Zip file has errors !");
    window->Testarchive1Click();
    EXPECT_EQ(user.Boxes().size(), 2u);
}

// The window's verdict is the engine's: data that does not expand is damage
// named with its cause, and a diskette that never came leaves no verdict.
TEST_F(ViewCommands, TestGivesTheEnginesVerdictOnDamageAndOnAMissingDiskette) {
    Write("a.txt", QByteArray("text that deflate packs\n").repeated(100));
    const QString path = Zip("d.zip", {"a.txt"});
    const auto sound = test_support::ReadFile(path.toStdString());
    {
        auto bytes = sound;
        bytes[test_support::ReadZipMembers(bytes)[0].dataOffset] = 0x07;  // a block of type 3, which no stream has
        test_support::WriteFile(path.toStdString(), bytes);
        auto window = Open(path);
        user.ExpectBox("Damaged entry : a.txt\r\n\r\nThe compressed data is invalid !\r\n\r\nCancel processing ?",
                       IDNO);
        user.ExpectBox("Zip file has errors !");
        window->Testarchive1Click();
        EXPECT_EQ(user.Boxes().size(), 2u);
    }
    {
        // The end record says it is the second disk of a set: the entry's is the
        // first, which beside a host file is the split archive's piece d.z01, missing.
        auto bytes = sound;
        const std::size_t end = bytes.size() - 22;
        bytes[end + 4] = 1;
        bytes[end + 6] = 1;
        test_support::WriteFile(path.toStdString(), bytes);
        user.Clear();
        auto window = Open(path);
        user.ExpectBox("Piece of the split archive not found : " + dir.filePath("d.z01").toStdString() + " !");
        user.ExpectBox("Disk #1 was not given : the archive was not read to its end !");
        window->Testarchive1Click();
        EXPECT_EQ(user.Boxes().size(), 2u);
        EXPECT_TRUE(user.Diskettes().empty());
    }
}

TEST_F(ViewCommands, TestOfAnEncryptedArchiveAsksThePasswordOnceBeforeTesting) {
    Write("a.txt", "alpha\n");
    Write("b.txt", "beta\n");
    // Both entries share one password, yet only one prompt is queued below: the answer must serve
    // for the whole archive.
    auto window = Open(Zip("e.zip", {"a.txt", "b.txt"}, {"-P", "secret"}));
    user.ExpectPassword("secret");
    user.ExpectBox("Zip file verified !");
    window->Testarchive1Click();
    EXPECT_EQ(user.Passwords().size(), 1u);
}

// The setting has three states: 0 never tests, 1 asks first and 2 tests without asking.
struct OfferCase {
    const char* name;
    uint8_t testAfter;
    int answer;  // to "Test archive ?", 0 when not asked
    bool tested;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class OfferTestSetting : public ViewCommands, public testing::WithParamInterface<OfferCase> {};

TEST_P(OfferTestSetting, TestsAsTheSettingSays) {
    const OfferCase& c = GetParam();
    Write("a.txt", "alpha\n");
    auto window = Open(Zip("o.zip", {"a.txt"}));
    Settings().TestAfter = c.testAfter;
    // Zero can stand for "not asked" because IDYES and IDNO are both nonzero.
    if (c.answer) user.ExpectBox("Test archive ?", c.answer);
    if (c.tested) user.ExpectBox("Zip file verified !");
    window->OfferTest();
    // PromptYes gives 1 + 1 = 2 boxes, PromptNo and Always one each, Never none.
    EXPECT_EQ(user.Boxes().size(), (c.answer ? 1u : 0u) + (c.tested ? 1u : 0u));
    if (c.answer) {
        EXPECT_EQ(user.Boxes()[0].icon, MB_ICONQUESTION);
    }
}

// The last argument builds the test names from the case names, which must therefore be plain
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Settings, OfferTestSetting,
                         testing::Values(OfferCase{"Never", 0, 0, false}, OfferCase{"PromptYes", 1, IDYES, true},
                                         OfferCase{"PromptNo", 1, IDNO, false}, OfferCase{"Always", 2, 0, true}),
                         [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

// ---- the internal editor

TEST_F(ViewCommands, EditorLeavesAnUnchangedFileAlone) {
    auto window = OpenEntry("readme.txt", "Ten chars!");
    QString shown, caption;
    // Capturing locals by reference works because Internal1Click returns only after the viewer has
    // closed.
    WhenShown<TViewerFrm>([&](TViewerFrm& v) {
        shown = v.Memo()->toPlainText();
        caption = v.windowTitle();
        v.close();
    });
    window->Internal1Click();
    EXPECT_EQ(shown, "Ten chars!");
    EXPECT_EQ(caption, "Viewer [readme.txt]");
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Bytes(archive), original);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_FALSE(window->IsBusy());
}

// Typed and changed back: the same text is no change.
TEST_F(ViewCommands, EditorTextChangedBackIsNoChange) {
    auto window = OpenEntry("readme.txt", "abc\n");
    WhenShown<TViewerFrm>([](TViewerFrm& v) {
        Type(v, "x");
        v.Memo()->setPlainText("abc\n");
        // The viewer still counts as modified here, so the absence of a question below shows that
        // the text itself is compared.
        EXPECT_TRUE(v.Modified());
        v.close();
    });
    window->Internal1Click();
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Bytes(archive), original);
}

// The typed text uses plain newlines and Unicode, as the editor holds it; the stored bytes are in
// the file's own line ends and encoding.
struct EditCase {
    const char* name;
    QByteArray original;
    QString typed;  // at the end of the text
    QByteArray stored;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditorWriteBack : public ViewCommands, public testing::WithParamInterface<EditCase> {};

// The edit goes back into the archive in the file's own form, nothing added;
// the other entry and the rest of the archive stay sound.
TEST_P(EditorWriteBack, StoresTheEditedBytes) {
    const EditCase& c = GetParam();
    Write("note.txt", c.original);
    Write("other.txt", QByteArray("other entry\n").repeated(20));
    const QString path = Zip("w.zip", {"note.txt", "other.txt"});
    auto window = Open(path);
    Select(*window, "note.txt");
    EditInEditor(c.typed);
    // A single box is queued: a successful write-back reports nothing further.
    user.ExpectBox(kChanged, IDYES);
    window->Internal1Click();
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8");
    EXPECT_EQ(user.Boxes()[0].icon, 0u);
    EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNO);
    EXPECT_EQ(Unzip({"-p", path, "note.txt"}).out, c.stored.toStdString());
    EXPECT_EQ(Unzip({"-p", path, "other.txt"}).out, QByteArray("other entry\n").repeated(20).toStdString());
    EXPECT_EQ(Unzip({"-tq", path}).exitCode, 0);
    // The panel must show the new size without the archive being opened again, for example 10
    // after a 0 is typed behind 123456789.
    EXPECT_EQ(window->InfoPanelTexts()[0], QString::number(c.stored.size()));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

// Each case pins one part of the file's form. A missing final line end stays missing, typed
// newlines become CR LF in a DOS file, and an accented letter is stored in the encoding the file
// already has: è takes one byte in code page 437, while the euro sign takes three in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Texts, EditorWriteBack,
    testing::Values(EditCase{"TenCharactersWithoutLineEnd", "123456789", "0", "1234567890"},
                    EditCase{"UnixLines", "one\ntwo\n", "three\n", "one\ntwo\nthree\n"},
                    EditCase{"DosLines", "one\r\ntwo\r\n", "three\nfour", "one\r\ntwo\r\nthree\r\nfour"},
                    EditCase{"Cp437", "Caf\x82\r\n", QString::fromUtf8("Crème"), "Caf\x82\r\nCr\x8Ame"},
                    EditCase{"Utf8", "caf\xc3\xa9\n", QString::fromUtf8("€"), "caf\xc3\xa9\n\xe2\x82\xac"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A character code page 437 lacks, typed into a CP437 text: saved as UTF-8 on Yes, not at all on No.
TEST_F(ViewCommands, EditorAsksBeforeTurningACp437TextIntoUtf8) {
    // No comes first and must leave the archive as it was; Yes then runs on an entry built afresh
    // under the same name.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        user.Clear();
        auto window = OpenEntry("prices.txt", "5 \x9c\r\n");  // 5 £
        EditInEditor(QString::fromUtf8("6 €"));
        user.ExpectBox("The text holds characters that code page 437 cannot store.\r\nSave it as UTF-8 ?", answer);
        // Refusing the conversion ends the matter, so the question about updating the archive
        // follows only after Yes.
        if (answer == IDYES) user.ExpectBox(kChanged, IDYES);
        window->Internal1Click();
        if (answer == IDNO) {
            EXPECT_EQ(Bytes(archive), original);
        } else {
            // The whole text is converted, not just the new part: the pound sign goes from one
            // byte to two, and the CR LF stays.
            EXPECT_EQ(Unzip({"-p", archive, "prices.txt"}).out, "5 \xc2\xa3\r\n6 \xe2\x82\xac");
        }
    }
}

TEST_F(ViewCommands, EditorNoKeepsTheArchiveAsItWas) {
    auto window = OpenEntry("note.txt", "text\n");
    EditInEditor("more");
    user.ExpectBox(kChanged, IDNO);
    window->Internal1Click();
    EXPECT_EQ(user.Boxes().size(), 1u);  // no error after it
    EXPECT_EQ(Bytes(archive), original);
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ViewCommands, EditorRefusesATextTooBigAndOpensNothing) {
    // 8,388,609 bytes, one more than 8 MiB.
    auto window = OpenEntry("big.txt", QByteArray(8 * 1024 * 1024 + 1, 'x'));
    bool opened = false;
    // WhenShown would report a failure when no viewer appears, which is the wanted outcome here.
    // This timer only notes a viewer and closes it, so that a wrong result cannot block the test.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* v = qobject_cast<TViewerFrm*>(QApplication::activeModalWidget())) {
            opened = true;
            v->close();
        }
    });
    watch.start(5);
    user.ExpectBox("File is too big for internal viewer !");
    window->Internal1Click();
    EXPECT_FALSE(opened);
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8 [Error]");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ViewCommands, EditorShowsMixedLineEndsReadOnly) {
    // CR LF, then LF, then CR LF: no single line end could reproduce this file on saving, so the
    // viewer must not allow edits.
    auto window = OpenEntry("mixed.txt", "one\r\ntwo\nthree\r\n");
    bool readOnly = false;
    QString caption;
    WhenShown<TViewerFrm>([&](TViewerFrm& v) {
        readOnly = v.Memo()->isReadOnly();
        caption = v.windowTitle();
        v.close();
    });
    window->Internal1Click();
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(caption, "Viewer [mixed.txt] (read only)");
    EXPECT_EQ(Bytes(archive), original);
}

// Stored read-only (mode 0444 in the archive): the working copy still takes the edit.
TEST_F(ViewCommands, EditorWritesBackAReadOnlyEntry) {
    const QString file = Write("locked.txt", "locked\n");
    // Set after the content is written; zip then records these rights in the entry.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString path = Zip("r.zip", {"locked.txt"});
    auto window = Open(path);
    Select(*window, "locked.txt");
    EditInEditor("open\n");
    user.ExpectBox(kChanged, IDYES);
    window->Internal1Click();
    EXPECT_EQ(Unzip({"-p", path, "locked.txt"}).out, "locked\nopen\n");
}

// A link entry is viewed as the text of its target, in a file of its own: the
// file it leads to is neither shown, nor changed (not even its mode).
TEST_F(ViewCommands, EditorShowsALinkEntryAsItsTargetAndLeavesTheTargetAlone) {
    const QString outside = dir.filePath("outside.txt");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outside the archive\n");
    }
    QFile::setPermissions(outside, QFile::ReadOwner);
    QDir().mkpath(dir.filePath("src"));
    ASSERT_TRUE(QFile::link(outside, dir.filePath("src/link.txt")));
    const QString path = Zip("l.zip", {"link.txt"}, {"--symlinks"});
    auto window = Open(path);
    Select(*window, "link.txt");
    QString shown;
    WhenShown<TViewerFrm>([&](TViewerFrm& v) {
        shown = v.Memo()->toPlainText();
        v.close();
    });
    window->Internal1Click();
    EXPECT_EQ(shown, outside);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(Bytes(outside), "outside the archive\n");
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

TEST_F(ViewCommands, EditorKeepsAnEncryptedEntryEncrypted) {
    auto window = OpenEntry("secret.txt", "hidden words\n", {"-P", "pw"});
    // One password is queued for the whole command: the one that opened the entry must also
    // encrypt the edited copy.
    user.ExpectPassword("pw");
    WhenShown<TViewerFrm>([](TViewerFrm& v) {
        EXPECT_EQ(v.Memo()->toPlainText(), "hidden words\n");
        Type(v, "more\n");
        v.close();
    });
    user.ExpectBox(kChanged, IDYES);
    window->Internal1Click();
    const auto members = test_support::ReadZipMembers(test_support::ReadFile(archive.toStdString()));
    ASSERT_EQ(members.size(), 1u);
    // Bit 0 of a zip entry's flags marks it as encrypted.
    EXPECT_EQ(members[0].flags & 1, 1);
    // unzip can only give the text back if the write-back used the same password.
    EXPECT_EQ(Unzip({"-p", "-P", "pw", archive, "secret.txt"}).out, "hidden words\nmore\n");
}

// An AES entry written back stays AES (7-Zip's archive, 7zz the judge).
TEST_F(ViewCommands, EditorKeepsAnAesEntryAes) {
    Write("secret.txt", "hidden words\n");
    archive = dir.filePath("aes.zip");
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(dir.filePath("src"));
    sevenZip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                                           QStringLiteral("-ppw"), archive, QStringLiteral("secret.txt")});
    ASSERT_TRUE(sevenZip.waitForFinished(20000));
    ASSERT_EQ(sevenZip.exitCode(), 0);
    auto window = Open(archive);
    Select(*window, "secret.txt");
    user.ExpectPassword("pw");
    EditInEditor("more\n");
    user.ExpectBox(kChanged, IDYES);
    window->Internal1Click();
    const auto members = test_support::ReadZipMembers(test_support::ReadFile(archive.toStdString()));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].method, 99) << "AES";
    EXPECT_EQ(test_support::RunProgram({"7zz", "e", "-so", "-ppw", archive.toStdString()}).out, "hidden words\nmore\n");
}

TEST_F(ViewCommands, EditorDoesNotUpdateASpannedArchive) {
    auto window = OpenEntry("note.txt", "text\n");
    RealZip(*window)->Spanned = true;
    EditInEditor("more");
    user.ExpectBox("Cannot update spanned files !");
    user.ExpectBox("Error updating zip file !");
    window->Internal1Click();
    EXPECT_EQ(user.Boxes().size(), 2u);
    EXPECT_EQ(Bytes(archive), original);
}

TEST_F(ViewCommands, ViewCommandsDoNothingWithoutASelectedFile) {
    Write("docs/a.txt", "a\n");
    auto window = Open(Zip("d.zip", {"docs/a.txt"}));
    window->ZipTree()->SetSelectedItem(1);  // the directory
    // Confirms that item 1 really is the folder, as the checks below would mean little on a file.
    ASSERT_TRUE(window->ZipTree()->HasItems(1));
    window->Internal1Click();
    window->ANSIgraphicviewer1Click();
    window->Associatedprogram1Click();
    window->ZipTree()->SetSelectedItem(0);
    window->Internal1Click();
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_FALSE(window->IsBusy());
}

// ---- the ANSI viewer

TEST_F(ViewCommands, AnsiViewerPlaysTheEntryFromAPrivateFolder) {
    auto window = OpenEntry("art.ans", "\x1b[1;31mA\x1b[0m");
    QString file;
    // Taken while the viewer is open, because the folder is gone once the command has returned.
    QFile::Permissions folder;
    AnsiCell drawn;
    WhenShown<TAnsiClrFrm>([&](TAnsiClrFrm& form) {
        file = form.FileName;
        folder = QFileInfo(QFileInfo(file).path()).permissions();
        // The entry is 12 bytes long, so a single step plays all of it.
        form.BytesPerStep = 1000;
        // The cell can be read only after playback has ended; closing the form then lets the
        // command return.
        QObject::connect(&form, &TAnsiClrFrm::PlaybackFinished, &form, [&form, &drawn] {
            drawn = form.Screen().Cell(1, 1);
            form.close();
        });
    });
    window->ANSIgraphicviewer1Click();
    // Red is colour 4 and the bold attribute adds 8, giving 12 on background 0. The reset after
    // the letter leaves the drawn cell alone.
    EXPECT_EQ(drawn, (AnsiCell{'A', 12, 0}));
    EXPECT_TRUE(QFileInfo(file).path().startsWith(tmp + "/FSY")) << file.toStdString();
    EXPECT_TRUE(file.endsWith("/art.ans"));
    // Rights for the owner alone. Qt reports the current user's rights beside the owner's, hence
    // six flags for mode 0700.
    EXPECT_EQ(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                          QFile::ExeUser);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_FALSE(window->IsBusy());
}

// However the viewer goes while it plays (Esc, the window manager's close), the
// command ends: the window is idle and takes the next command.
TEST_F(ViewCommands, AnsiViewerClosedWhilePlayingLeavesTheWindowIdle) {
    const struct {
        const char* how;
        std::function<void(TAnsiClrFrm&)> close;
    } cases[] = {
        {"Esc", [](TAnsiClrFrm& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"the window's close button", [](TAnsiClrFrm& form) { form.close(); }},
    };
    auto window = OpenEntry("big.ans", QByteArray(50000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bool wasPlaying = false;
        WhenShown<TAnsiClrFrm>([&](TAnsiClrFrm& form) {
            form.BytesPerStep = 1;
            ASSERT_TRUE(WaitFor([&] { return form.Screen().CursorCol > 3; }));
            wasPlaying = form.Playing();
            c.close(form);
        });
        window->ANSIgraphicviewer1Click();
        EXPECT_TRUE(wasPlaying);
        EXPECT_FALSE(window->IsBusy());
        EXPECT_TRUE(Leftovers().isEmpty());
    }
}

// ---- the associated program

// The program changes the file and returns at once, as the desktop's opener does;
// the change goes back once the user said the program is done.
TEST_F(ViewCommands, AssociatedProgramsChangeIsWrittenBackAfterDone) {
    // The script overwrites the file it is given and exits, so its exit cannot be the sign that
    // editing is over.
    Associate("txt", Script("edit.sh", "printf 'after\\n' > \"$1\""));
    auto window = OpenEntry("note.txt", "before\n");
    QString prompt;
    WhenShown<TDoneEditingFrm>([&](TDoneEditingFrm& done) {
        prompt = done.Label1->text();
        EXPECT_FALSE(done.isModal());
        done.DoneButton->click();
    });
    user.ExpectBox(kChanged, IDYES);
    // Returns only after the Done button has been clicked, so the prompt captured above is filled
    // by then.
    window->Associatedprogram1Click();
    EXPECT_TRUE(prompt.startsWith("note.txt is open in another program.")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("written back")) << prompt.toStdString();
    EXPECT_EQ(Unzip({"-p", archive, "note.txt"}).out, "after\n");
    EXPECT_TRUE(Leftovers().isEmpty());
}

// A program that only looks (or saves the same bytes again) changes nothing.
TEST_F(ViewCommands, AssociatedProgramThatSavesTheSameBytesChangesNothing) {
    // The new time stamp makes the file look changed while its bytes are the same, so the
    // comparison has to go by content.
    Associate("txt", Script("touch.sh", "printf 'same\\n' > \"$1\"; touch -d '2030-01-01' \"$1\""));
    auto window = OpenEntry("note.txt", "same\n");
    WhenShown<TDoneEditingFrm>([](TDoneEditingFrm& done) { done.DoneButton->click(); });
    window->Associatedprogram1Click();
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Bytes(archive), original);
}

// A program that did not open the file (none to start, or one that reports a
// failure, as the desktop's opener does without a handler) is reported; no
// "is open in another program" prompt, and nothing goes back into the archive
// even when the failing program touched the working copy.
TEST_F(ViewCommands, AProgramThatDidNotOpenTheFileIsReportedAndNothingIsWrittenBack) {
    const struct {
        const char* what;
        QByteArray program;  // a script body, or empty for a program that does not exist
    } cases[] = {
        {"no such program", {}},
        {"the opener found no handler", "printf 'changed' > \"$1\"; exit 3"},
        {"the opener failed", "exit 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath("win.ini"));
        Associate("txt", c.program.isEmpty() ? dir.filePath("missing-program") : Script("fail.sh", c.program));
        auto window = OpenEntry("note.txt", "before\n");
        // Should the prompt come all the same, it is noted and ended.
        bool prompted = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&prompted] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* done = qobject_cast<TDoneEditingFrm*>(w); done && done->isVisible()) {
                    prompted = true;
                    done->DoneButton->click();
                }
        });
        watch.start(10);
        user.ExpectBox("The associated program did not open : note.txt");
        window->Associatedprogram1Click();
        EXPECT_FALSE(prompted);
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8 [Error]");
        EXPECT_EQ(Bytes(archive), original);
        EXPECT_FALSE(window->IsBusy());
        EXPECT_TRUE(Leftovers().isEmpty());
        user.Clear();
    }
}

TEST_F(ViewCommands, NoAssociationIsReported) {
    auto window = OpenEntry("data.xyz", "x");
    user.ExpectBox("No association for : data.xyz");
    window->Associatedprogram1Click();
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8 [Error]");
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);  // the normal cursor
    EXPECT_TRUE(Leftovers().isEmpty());
}

// A program entry is not run from the archive: it goes to its associated program,
// and nothing is written back, even when that program changed it.
TEST_F(ViewCommands, ProgramEntryGoesToItsAssociatedProgram) {
    const QString marker = dir.filePath("ran");
    // The copy proves which bytes the program received; the appended x is a change that must not
    // reach the archive.
    Associate("exe", Script("runner.sh", "cp \"$1\" '" + marker.toUtf8() + "'; printf x >> \"$1\""));
    auto window = OpenEntry("tool.exe", "MZ not really a program");
    QString prompt;
    WhenShown<TDoneEditingFrm>([&](TDoneEditingFrm& done) {
        prompt = done.Label1->text();
        done.DoneButton->click();
    });
    // Called through the editor's command on purpose: for a program entry it takes the same way as
    // the associated program.
    window->Internal1Click();
    EXPECT_EQ(Bytes(marker), "MZ not really a program");
    EXPECT_FALSE(prompt.contains("written back"));
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Bytes(archive), original);
}

// Closing the window while the other program has the file ends the wait; the
// window closes once the command has returned.
TEST_F(ViewCommands, ClosingTheWindowEndsTheWaitForTheProgram) {
    Associate("txt", Script("look.sh", "true"));
    // Released from the unique_ptr, which would otherwise delete the window a second time; the
    // QPointer turns null when it goes.
    QPointer<TMDIChild> window = OpenEntry("note.txt", "text\n").release();  // it deletes itself on close
    // The close is refused while the command still runs, but the Yes queued below ends the wait
    // for the program.
    WhenShown<TDoneEditingFrm>([window](TDoneEditingFrm&) { EXPECT_FALSE(window->FormCloseQuery()); });
    user.ExpectBox("This form seem busy, close anyway ?", IDYES);
    window->Associatedprogram1Click();
    EXPECT_TRUE(Leftovers().isEmpty());
    // The window is deleted from the event loop some time after the command returns, so this has
    // to wait for it.
    EXPECT_TRUE(WaitFor([&] { return window.isNull(); }));
}

// ---- the directory tree

TEST_F(ViewCommands, DirectoryTreeDoubleClickOpensAFileWithItsProgram) {
    const QString file = Write("look/picture.tst", "x");
    const QString marker = dir.filePath("opened");
    // Writes the path it was given without a newline, so that the marker can be compared with the
    // path directly.
    Associate("tst", Script("open.sh", "printf '%s' \"$1\" > '" + marker.toUtf8() + "'"));
    Write("a.txt", "a");
    auto window = Open(Zip("d.zip", {"a.txt"}));
    TdirOutline* tree = window->DirTree();
    tree->OpenPath(QFileInfo(file).path());
    window->CtrldirsDblClick();  // a directory: nothing
    // A program would start on its own time, so its absence can only be judged after a short wait.
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(marker));
    tree->OpenPath(file);
    ASSERT_EQ(tree->ItemText(tree->SelectedItem()), "picture.tst");
    window->CtrldirsDblClick();
    // Waits for the content, not for the file: the shell creates the marker empty before printf
    // fills it.
    ASSERT_TRUE(WaitFor([&] { return Bytes(marker) == file.toUtf8(); }));
}

// ---- the external tester

TEST(ExternalTestCommandLine, WordsOfTheTesterAndTheOptionsThenTheArchive) {
    // The command is a list of words, so an archive path with a space stays one argument.
    EXPECT_EQ(ExternalTestCommand("unzip", "", "/a b/x.zip"), (QStringList{"unzip", "-t", "/a b/x.zip"}));
    EXPECT_EQ(ExternalTestCommand("", "-q", "x.zip"), (QStringList{"unzip", "-t", "-q", "x.zip"}));
    // Quotes group words and are removed. No shell is involved, so ";rm" is passed on as an
    // ordinary argument, and -t always stands between the tester's own words and the typed
    // options.
    EXPECT_EQ(ExternalTestCommand("\"/opt/my tester/unzip\" -v", "-P \"a b\" ;rm", "x;y.zip"),
              (QStringList{"/opt/my tester/unzip", "-v", "-t", "-P", "a b", ";rm", "x;y.zip"}));
}

class ExternalTester : public ViewCommands {
protected:
    // Runs the command with `options` typed in its dialog (nothing: Cancel) and
    // returns the output the viewer shows (empty when none opened).
    QString RunTest(TMDIChild& window, const std::optional<QString>& options) {
        // An absent value presses Cancel, while an empty text presses OK without options.
        WhenShown<TGetStringFrm>([options](TGetStringFrm& d) {
            EXPECT_EQ(d.Label1->text(), "Additional command line options :");
            EXPECT_TRUE(d.Edit1->text().isEmpty());
            if (!options) return d.Button2->click();
            d.Edit1->setText(*options);
            d.Button1->click();
        });
        window.PkUnzipTest1Click();
        EXPECT_FALSE(window.IsBusy());
        // The caption is the only thing that tells this viewer from other open windows.
        const QString caption = "PkUnzip Test [" + window.ArchivePath() + "]";
        TViewerFrm* shown = nullptr;
        // The command returns before the output appears, so the viewer is polled for. The limit is
        // ten seconds, or 300 ms after Cancel, when none should come.
        WaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<TViewerFrm*>(w); v && v->isVisible() && v->windowTitle() == caption) shown = v;
            return shown != nullptr;
        }, options ? 10000 : 300);
        if (!shown) return {};
        EXPECT_TRUE(shown->Memo()->isReadOnly());
        const QString text = shown->Memo()->toPlainText();
        // Left open, this viewer would be taken for the result of the next run, which has the same
        // caption.
        shown->close();
        return text;
    }
};

TEST_F(ExternalTester, ShowsTheTestersOutputForAGoodAndADamagedArchive) {
    Write("a.txt", QByteArray("some text\n").repeated(30));
    const QString path = Zip("g.zip", {"a.txt"}, {"-0"});
    auto window = Open(path);
    const QString good = RunTest(*window, QString());
    EXPECT_TRUE(good.contains("No errors detected in compressed data of " + path)) << good.toStdString();
    EXPECT_TRUE(good.contains("testing: a.txt")) << good.toStdString();

    auto bytes = test_support::ReadFile(path.toStdString());
    // Turns the e of the first "some" into d; as the entry is stored, only its checksum no longer
    // fits.
    bytes[test_support::ReadZipMembers(bytes)[0].dataOffset + 3] ^= 1;
    test_support::WriteFile(path.toStdString(), bytes);
    // The window needs no reopening, since the tester reads the archive from disk itself.
    const QString bad = RunTest(*window, QStringLiteral("-q"));
    EXPECT_TRUE(bad.contains("bad CRC")) << bad.toStdString();
    EXPECT_FALSE(bad.contains("testing:")) << bad.toStdString();  // -q reached the tester
    // Damage found by the tester shows only in its output; the program adds no box of its own.
    EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(ExternalTester, CancelRunsNothingAndAMissingTesterIsReported) {
    Write("a.txt", "a\n");
    auto window = Open(Zip("c.zip", {"a.txt"}));
    Settings().ExternalTester = dir.filePath("ran.sh").toStdString();
    // Leaves a file behind if it is ever run, which is how an unwanted start would be noticed.
    Script("ran.sh", "touch '" + dir.filePath("tester-ran").toUtf8() + "'");
    EXPECT_TRUE(RunTest(*window, std::nullopt).isEmpty());
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tester-ran")));

    Settings().ExternalTester = "/nonexistent/unzip";
    user.ExpectBox("Error running PKUNZIP.EXE !");
    // RunTest is not used here: no viewer opens for a tester that cannot start, and it would wait
    // out its ten seconds.
    WhenShown<TGetStringFrm>([](TGetStringFrm& d) { d.Button1->click(); });
    window->PkUnzipTest1Click();
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8 [Error]");
}

}  // namespace
