// The archive window's comment editor and archive tools over the real engine,
// on archives Info-ZIP zip makes while the test runs; Info-ZIP unzip checks
// what the commands wrote. Outside programs (the mail sender, the
// self-extractor converter) are stand-in scripts the tests install.
#include "SfxConverter.h"
#include "TCommentFrm.h"
#include "TFilePropFrm.h"
#include "TMDIChild.h"
#include "TRecompressFrm.h"
#include "TSfxFrm.h"
#include "RealEngine.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"
#include "platform/scripted_responder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "WaitFor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// Runs `act` on the next modal dialog of type Dialog once it is up.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog of the expected kind";
        act(*dialog);
    });
}

struct Peer {
    int exitCode = -1;
    QString output;
};

Peer RunPeer(const QString& program, const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

class ArchiveTools : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        Settings().TestAfter = 0;
        Settings().ShowComment = false;
        InstallZipFileEngine();
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath("src/B.TXT"), QByteArray("bee\n").repeated(200));
        WriteFile(dir.filePath("src/a.txt"), QByteArray("ay\n").repeated(300));
        WriteFile(dir.filePath("src/C.TXT"), QByteArray("sea\n").repeated(100));
        WriteFile(dir.filePath("src/docs/guide.txt"), QByteArray("Guide line\n").repeated(300));
        oldPath_ = qgetenv("PATH");
    }
    void TearDown() override {
        window.reset();
        qputenv("PATH", oldPath_);
        SetSfxConverterProgram({});
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }
    // zip ARCHIVE FILES... run in the scratch folder, in the order given.
    QString Zip(const QString& name, const QStringList& files, const QStringList& options = {}) {
        const Peer r = RunPeer(QStringLiteral("zip"), QStringList{QStringLiteral("-q")} + options + QStringList{name} + files,
                           dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        return dir.filePath(name);
    }
    QString Sample(const QString& name = QStringLiteral("tools.zip")) {
        return Zip(name, {QStringLiteral("src/B.TXT"), QStringLiteral("src/a.txt"), QStringLiteral("src/C.TXT"),
                          QStringLiteral("src/docs/guide.txt")});
    }
    TMDIChild& Open(const QString& path) {
        window = std::make_unique<TMDIChild>();
        window->SetArchivePath(path);
        window->show();
        EXPECT_TRUE(window->OpenArchive());
        return *window;
    }
    // Selects the tree item whose text is `text`; its item index.
    int Select(const QString& text) {
        TzipViewer* tree = window->ZipTree();
        for (int i = 1; i <= tree->ItemCount(); ++i)
            if (tree->ItemText(i) == text) {
                tree->SetSelectedItem(i);
                return i;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
        return 0;
    }
    QStringList Names() {
        QStringList names;
        engine::TZipFile* zip = RealZip(*window);
        for (std::size_t i = 0; zip && i < zip->Count(); ++i) names << QString::fromStdString(zip->EntryName(i));
        return names;
    }
    bool Enabled(const char* handler) {
        const QList<QAction*> actions = window->CommandActions(QLatin1String(handler));
        EXPECT_FALSE(actions.isEmpty());
        return !actions.isEmpty() && actions.front()->isEnabled();
    }
    // Puts an executable script named `name` into a folder of its own that is the only one on PATH
    // (with the programs the scripts use); `body` is shell text.
    void InstallOnPath(const QString& name, const QByteArray& body) {
        const QString bin = dir.filePath(QStringLiteral("bin"));
        WriteFile(bin + QLatin1Char('/') + name, "#!/bin/sh\n" + body, true);
        qputenv("PATH", (bin + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    }

    QTemporaryDir dir;
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
    std::unique_ptr<TMDIChild> window;
    QByteArray oldPath_;
};

// ---- the comment editor itself

TEST_F(ArchiveTools, CommentEditorKeepsChangesOnlyOnceTheTextChanged) {
    TCommentFrm editor;
    editor.SetText(QStringLiteral("first line\r\nsecond line"));
    EXPECT_EQ(editor.Memo()->toPlainText(), "first line\nsecond line");
    EXPECT_FALSE(editor.Keep1->isEnabled());
    EXPECT_FALSE(editor.Copy1->isEnabled());
    editor.show();
    QTest::keyClick(editor.Memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor.Memo(), "!");
    EXPECT_TRUE(editor.Keep1->isEnabled());
    EXPECT_TRUE(editor.Modified());
    // Typing and deleting again still counts as a change.
    QTest::keyClick(editor.Memo(), Qt::Key_Backspace);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Text(), "first line\r\nsecond line");

    // Copy follows the selection once a key is released.
    QTest::keyClick(editor.Memo(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(editor.Copy1->isEnabled());
    editor.Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "second line");
    QTest::keyClick(editor.Memo(), Qt::Key_End);
    EXPECT_FALSE(editor.Copy1->isEnabled());

    // Paste inserts clipboard text; a clipboard without text changes nothing.
    QApplication::clipboard()->setText(QStringLiteral(" pasted"));
    editor.Paste1->trigger();
    EXPECT_EQ(editor.Memo()->toPlainText(), "first line\nsecond line pasted");
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    editor.Paste1->trigger();
    EXPECT_EQ(editor.Memo()->toPlainText(), "first line\nsecond line pasted");
}

TEST_F(ArchiveTools, CommentEditorTypingStopsAtTheMemoLimit) {
    TCommentFrm editor;
    editor.SetText(QString(TCommentFrm::kMaxLength - 2, QLatin1Char('x')));
    editor.show();
    QTest::keyClick(editor.Memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor.Memo(), "abcd");
    EXPECT_EQ(editor.Memo()->toPlainText().size(), TCommentFrm::kMaxLength);
    EXPECT_TRUE(editor.Memo()->toPlainText().endsWith(QLatin1String("xab")));
    // A longer comment already in the archive is shown whole.
    editor.SetText(QString(40000, QLatin1Char('y')));
    EXPECT_EQ(editor.Memo()->toPlainText().size(), 40000);
}

TEST_F(ArchiveTools, CommentEditorImportsAndExportsTextFiles) {
    const QString utf8 = dir.filePath("utf8.txt"), dos = dir.filePath("dos.txt"), saved = dir.filePath("saved.txt");
    WriteFile(utf8, "caf\xC3\xA9\r\nline two\n");
    WriteFile(dos, "caf\x82\r\n");
    QString next;
    auto previous = TCommentFrm::SetFileChooser([&](QWidget*, bool) { return next; });
    TCommentFrm editor;
    editor.SetText(QStringLiteral("old text"));
    struct Case {
        QString file;
        QString memo;  // after loading
    };
    for (const Case& c : {Case{utf8, QStringLiteral("caf\u00E9\nline two\n")}, Case{dos, QStringLiteral("caf\u00E9\n")}}) {
        next = c.file;
        editor.Loadfile1->trigger();
        EXPECT_EQ(editor.Memo()->toPlainText(), c.memo);
        EXPECT_TRUE(editor.Keep1->isEnabled());
    }
    // A file that cannot be read leaves the text as it was.
    user.ExpectBox("Unable to load file !");
    next = dir.filePath("missing.txt");
    editor.Loadfile1->trigger();
    EXPECT_EQ(editor.Memo()->toPlainText(), "caf\u00E9\n");
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8 [Error]");

    editor.SetText(QStringLiteral("one\r\ntwo"));
    next = saved;
    editor.Save1->trigger();
    EXPECT_EQ(Contents(saved), "one\ntwo\n");
    TCommentFrm::SetFileChooser(previous);
}

// ---- comment commands

TEST_F(ArchiveTools, EntryCommentIsWrittenAndRemovedThroughTheEditor) {
    const QString path = Sample();
    Open(path);
    Select(QStringLiteral("guide.txt"));
    QString caption;
    WhenShown<TCommentFrm>([&](TCommentFrm& e) {
        caption = e.windowTitle();
        EXPECT_FALSE(e.Keep1->isEnabled());
        QTest::keyClicks(e.Memo(), "How to use it");
        QTest::keyClick(e.Memo(), Qt::Key_Return);
        QTest::keyClicks(e.Memo(), "in two lines");
        e.Keep1->trigger();
    });
    window->EditFileComment1Click();
    EXPECT_EQ(caption, "Edit File Comment for : guide.txt");
    EXPECT_EQ(RealZip(*window)->EntryCommentText(3), "How to use it\r\nin two lines");
    auto* panel = window->findChild<QPlainTextEdit*>("Memo1");
    EXPECT_EQ(panel->toPlainText(), "How to use it\nin two lines");
    window->ShowEntryInfo();  // as read back from the engine
    EXPECT_EQ(panel->toPlainText(), "How to use it\nin two lines");
    EXPECT_NE(RunPeer("unzip", {"-Z", "-v", path}).output.indexOf("How to use it"), -1);
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);

    // Discarding changes nothing; deleting the whole text removes the comment.
    WhenShown<TCommentFrm>([](TCommentFrm& e) {
        QTest::keyClicks(e.Memo(), "more");
        e.Discard1->trigger();
    });
    window->EditFileComment1Click();
    EXPECT_EQ(RealZip(*window)->EntryCommentText(3), "How to use it\r\nin two lines");
    WhenShown<TCommentFrm>([](TCommentFrm& e) {
        EXPECT_EQ(e.Memo()->toPlainText(), "How to use it\nin two lines");
        e.Memo()->selectAll();
        QTest::keyClick(e.Memo(), Qt::Key_Delete);
        e.Keep1->trigger();
    });
    window->EditFileComment1Click();
    EXPECT_EQ(RealZip(*window)->EntryComment(3), std::nullopt);
    EXPECT_TRUE(window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().isEmpty());

    // A directory item has no comment to edit: no editor comes up.
    Select(QStringLiteral("docs"));
    window->EditFileComment1Click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ArchiveTools, ArchiveCommentIsWrittenWithItsLineBreaks) {
    const QString path = Sample();
    Open(path);
    WhenShown<TCommentFrm>([](TCommentFrm& e) {
        EXPECT_EQ(e.windowTitle(), "Edit Zip File Comment");
        QTest::keyClicks(e.Memo(), "Line one");
        QTest::keyClick(e.Memo(), Qt::Key_Return);
        e.Memo()->insertPlainText(QStringLiteral("Zw\u00F6lf"));
        e.Keep1->trigger();
    });
    window->EditZipComment1Click();
    ASSERT_NE(RealZip(*window)->ArchiveComment(), nullptr);
    EXPECT_EQ(*RealZip(*window)->ArchiveComment(), "Line one\r\nZw\xC3\xB6lf");
    const QByteArray bytes = Contents(path);
    EXPECT_TRUE(bytes.endsWith("Line one\r\nZw\xC3\xB6lf"));
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);
}

// ---- recompress

TEST_F(ArchiveTools, RecompressDialogStartsAtTheCompressionSetting) {
    struct Case {
        int setting;
        const char* checked;
    };
    for (const Case& c : {Case{1, "low"}, Case{3, "med"}, Case{6, "high"}, Case{9, "extra"}, Case{7, "extra"}}) {
        TRecompressFrm dialog;
        dialog.SetLevel(c.setting);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(c.checked)->isChecked()) << c.setting;
        EXPECT_EQ(dialog.Level(), c.setting == 7 ? 9 : c.setting);
        // Passwords are never shown as typed.
        EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.Edit2->echoMode(), QLineEdit::Password);
    }
}

TEST_F(ArchiveTools, RecompressWithANewPasswordReportsBothRatios) {
    const QString path = Zip(QStringLiteral("stored.zip"), {QStringLiteral("src/B.TXT"), QStringLiteral("src/a.txt")},
                             {QStringLiteral("-0")});
    Settings().Compression = 6;
    Open(path);
    EXPECT_TRUE(Enabled("Recompress1Click"));
    WhenShown<TRecompressFrm>([](TRecompressFrm& d) {
        EXPECT_TRUE(d.high->isChecked());
        d.low->setChecked(true);
        QTest::keyClicks(d.Edit2, "new secret");
        d.Button1->click();
    });
    user.ExpectBox("");  // the ratios, checked below
    window->Recompress1Click();
    ASSERT_EQ(user.Boxes().size(), 1u);
    const auto& box = user.Boxes()[0];
    EXPECT_EQ(box.caption, "Compression ratios");
    EXPECT_EQ(box.icon, MB_ICONINFORMATION);
    // Stored entries start at 0 %; deflated ones are far smaller.
    EXPECT_EQ(QString::fromStdString(box.text).section(QLatin1String("\r\n"), 0, 0), "Old overall ratio :  0%");
    EXPECT_TRUE(QString::fromStdString(box.text).section(QLatin1String("\r\n"), 1, 1).startsWith("New overall ratio : 9"));
    EXPECT_EQ(window->ZipTree()->ItemCount(), 3);  // reloaded
    EXPECT_EQ(RunPeer("unzip", {"-tq", "-P", "new secret", path}).exitCode, 0);
    EXPECT_NE(RunPeer("unzip", {"-tq", "-P", "wrong", path}).exitCode, 0);

    // The old password wrong: the engine's message, the archive as it was.
    const QByteArray before = Contents(path);
    WhenShown<TRecompressFrm>([](TRecompressFrm& d) {
        QTest::keyClicks(d.Edit1, "not it");
        d.Button1->click();
    });
    user.ExpectBox("CRC error !\r\n\r\nsrc/B.TXT");
    user.ExpectBox("");
    window->Recompress1Click();
    EXPECT_EQ(Contents(path), before);
}

// ---- sort and rebuild

TEST_F(ArchiveTools, SortOrdersEntriesByNameIgnoringCase) {
    const QString path = Sample();
    Open(path);
    EXPECT_EQ(Names(), (QStringList{"src\\B.TXT", "src\\a.txt", "src\\C.TXT", "src\\docs\\guide.txt"}));
    window->SortZipFile1Click();
    EXPECT_EQ(Names(), (QStringList{"src\\a.txt", "src\\B.TXT", "src\\C.TXT", "src\\docs\\guide.txt"}));
    EXPECT_EQ(RunPeer("unzip", {"-Z1", path}).output, "src/a.txt\nsrc/B.TXT\nsrc/C.TXT\nsrc/docs/guide.txt\n");
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);
}

TEST_F(ArchiveTools, RebuildRefillsTheTreeFromTheLocalHeaders) {
    const QString path = Sample();
    Open(path);
    RealZip(*window)->SetEntryComment(0, "lost by the rebuild");
    RealZip(*window)->Flush();
    window->RebuildusinglocalheaderInformation1Click();
    EXPECT_EQ(Names().size(), 4);
    EXPECT_EQ(window->ZipTree()->ItemCount(), 6);
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
    EXPECT_EQ(RealZip(*window)->EntryComment(0), std::nullopt);
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);
}

TEST_F(ArchiveTools, AnArchiveWithoutItsEndIsOfferedTheRebuild) {
    const QString path = Sample();
    // Cut off inside the central directory: only the local headers are left whole.
    QByteArray bytes = Contents(path);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    WriteFile(path, bytes.left(central + 10));
    const char* noEnd = "Invalid zip, \"EndOfZip Marker\" not found !";
    const char* question = "The end of this zip file is missing.\r\n\r\nRebuild it using local header information ?";
    for (int answer : {IDNO, IDYES}) {
        user.Clear();
        user.ExpectBox(noEnd);
        user.ExpectBox(question, answer);
        if (answer == IDNO) user.ExpectBox("");  // "Invalid Zip file !" and the backup set lines
        window = std::make_unique<TMDIChild>();
        window->SetArchivePath(path);
        EXPECT_EQ(window->OpenArchive(), answer == IDYES);
    }
    EXPECT_EQ(Names().size(), 4);
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);
}

// ---- properties

TEST_F(ArchiveTools, PropertiesChangeOnlyTheBitsTheDialogShows) {
    const QString path = Sample();
    Open(path);
    engine::TZipFile* zip = RealZip(*window);
    // zip made these on Unix: the file mode is in the high word.
    const std::uint32_t mode = zip->Catalogue[3].Central.externalAttributes >> 16;
    ASSERT_EQ(mode & 0170000, 0100000u);
    zip->SetEntryAttributes(3, 0x21 | 0x80);
    Select(QStringLiteral("guide.txt"));
    WhenShown<TFilePropFrm>([](TFilePropFrm& d) {
        EXPECT_EQ(d.windowTitle(), "File Attributes");
        EXPECT_TRUE(d.FaArc->isChecked());
        EXPECT_TRUE(d.FaRdOnly->isChecked());
        EXPECT_FALSE(d.FaHid->isChecked());
        EXPECT_FALSE(d.FaSys->isChecked());
        d.FaRdOnly->setChecked(false);
        d.FaHid->setChecked(true);
        d.Button3->click();
    });
    window->FilePropClick();
    // Read-only gone and hidden set; the bit the dialog does not show stays, and so does the mode.
    EXPECT_EQ(zip->EntryAttributes(3), 0x22 | 0x80);
    EXPECT_EQ(zip->Catalogue[3].Central.externalAttributes >> 16, (mode & ~0222u) | 0200u);
    EXPECT_EQ(window->InfoPanelTexts()[6], "---ha--");
    window->Reload();
    EXPECT_EQ(RealZip(*window)->EntryAttributes(3), 0x22 | 0x80);
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);

    // A directory item has no attributes to set.
    Select(QStringLiteral("docs"));
    window->FilePropClick();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An entry made on Unix shows the read, write and execute permissions of its
// owner, group and others; the ones chosen are stored, and every other bit of
// the external attributes (file type, setuid, the DOS byte) stays, as a peer
// reads them after the reload. A link's permissions cannot be changed; an
// entry of another system shows none.
TEST_F(ArchiveTools, PropertiesShowAndChangeTheUnixPermissions) {
    WriteFile(dir.filePath("perm/plain.txt"), "plain\n");
    WriteFile(dir.filePath("perm/tool"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("perm/plain.txt")).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("perm/tool")).constData(), 04755), 0);
    ASSERT_EQ(::symlink("plain.txt", QFile::encodeName(dir.filePath("perm/link")).constData()), 0);
    const QString path = Zip(QStringLiteral("perm.zip"), {"perm/plain.txt", "perm/tool", "perm/link"}, {"-y"});
    Open(path);
    const struct {
        const char* title;
        std::uint16_t shown;                       // the permissions the boxes show
        std::vector<int> clicked;                  // Perm[k] boxes clicked, -1 for ReadOnly
        std::uint16_t mode;                        // the entry's mode afterwards
        std::uint16_t readOnly;                    // its DOS read-only bit afterwards
    } cases[] = {
        {"plain.txt", 0644, {2, 6}, 0100740, 0},
        {"tool", 04755 & 0777, {5, 8}, 0104744, 0},
        // Read-only takes the write permissions away, as the engine does for the attribute alone.
        {"tool", 0744, {-1}, 0104544, 0x01},
        {"link", 0777, {}, 0120777, 0},
    };
    for (const auto& c : cases) {
        const std::size_t i = static_cast<std::size_t>(window->ZipTree()->ItemData(Select(QString::fromLatin1(c.title))));
        engine::TZipFile* zip = RealZip(*window);
        const std::uint16_t dosBefore = zip->EntryAttributes(i);
        WhenShown<TFilePropFrm>([&c](TFilePropFrm& d) {
            ASSERT_TRUE(d.PermissionGroup->isVisible()) << c.title;
            EXPECT_EQ(d.PermissionsChangeable(), std::string(c.title) != "link") << c.title;
            std::uint16_t shown = 0;
            for (int k = 0; k < 9; ++k) shown |= d.Perm[k]->isChecked() ? 0400 >> k : 0;
            EXPECT_EQ(shown, c.shown) << c.title;
            for (int k : c.clicked) (k < 0 ? d.FaRdOnly : d.Perm[k])->click();
            d.Button3->click();
        });
        window->FilePropClick();
        EXPECT_EQ(zip->EntryMode(i), c.mode) << c.title;
        EXPECT_EQ(zip->EntryAttributes(i), static_cast<std::uint16_t>((dosBefore & ~0x01) | c.readOnly)) << c.title;
    }
    window->Reload();
    const Peer listing = RunPeer(QStringLiteral("zipinfo"), {path});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    for (const auto& [listed, title] : {std::pair{"-rwxr-----", "plain.txt"}, std::pair{"-r-sr--r--", "tool"},
                                        std::pair{"lrwxrwxrwx", "link"}}) {
        const QRegularExpression line(QStringLiteral("^%1 .* perm/%2$").arg(QRegularExpression::escape(listed), title),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(listing.output).hasMatch()) << title << "\n" << listing.output.toStdString();
    }
    EXPECT_EQ(RunPeer("unzip", {"-tq", path}).exitCode, 0);

    // An entry of another system: its DOS attributes alone.
    const QString dos = dir.filePath(QStringLiteral("dos.zip"));
    ASSERT_EQ(RunPeer(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                      "i=zipfile.ZipInfo('DOS.TXT')\ni.create_system=0\ni.external_attr=0x21\n"
                                      "z.writestr(i,b'x')\nz.close()"),
                       dos})
                  .exitCode,
              0);
    Open(dos);
    Select(QStringLiteral("DOS.TXT"));
    WhenShown<TFilePropFrm>([](TFilePropFrm& d) {
        EXPECT_FALSE(d.PermissionGroup->isVisible());
        EXPECT_FALSE(d.PermissionsChangeable());
        d.FaRdOnly->click();
        d.Button3->click();
    });
    window->FilePropClick();
    EXPECT_EQ(RealZip(*window)->EntryAttributes(0), 0x20);
    EXPECT_EQ(RealZip(*window)->Catalogue[0].Central.externalAttributes, 0x20u);
}

TEST(ChosenAttributes, ReplaceTheShownBitsOnly) {
    EXPECT_EQ(ChosenAttributes(0x21, 0x20), 0x20);
    EXPECT_EQ(ChosenAttributes(0x30, 0x01), 0x11);  // the directory bit is not the dialog's
    EXPECT_EQ(ChosenAttributes(0x08, 0x27), 0x2F);
}

// ---- send

TEST_F(ArchiveTools, SendHandsTheArchiveToTheMailProgram) {
    const QString path = Sample(QStringLiteral("send me.zip"));
    Open(path);
    const QString log = dir.filePath("mail.log");
    struct Case {
        QByteArray exit;  // what the stand-in mail program ends with
        const char* box;  // the message that follows, none for success
    };
    for (const Case& c : {Case{"exit 0", nullptr}, Case{"exit 4", "Unable to send message !"},
                          Case{"exit 3", "MAPI not installed on this system !"}}) {
        user.Clear();
        QFile::remove(log);
        InstallOnPath(QStringLiteral("xdg-email"),
                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toLocal8Bit() + "'; done\n" + c.exit + "\n");
        if (c.box) user.ExpectBox(c.box);
        window->N14Click();
        EXPECT_EQ(Contents(log), "--attach\n" + path.toLocal8Bit() + "\n");
        if (c.box) {
            ASSERT_EQ(user.Boxes().size(), 1u);
            EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8");
            EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
        }
    }
    // No mail program at all.
    user.Clear();
    qputenv("PATH", dir.filePath("nothing here").toLocal8Bit());
    user.ExpectBox("MAPI not installed on this system !");
    window->N14Click();
}

// ---- self-extracting programs

// A stand-in for tarvo-sfx: logs its arguments and makes its output with zip's
// own self-extractor support: -A fixes the offsets after a stub, -J strips it.
class SelfExtractors : public ArchiveTools {
protected:
    void SetUp() override {
        ArchiveTools::SetUp();
        log = dir.filePath("sfx.log");
        converter = dir.filePath("converter/tarvo-sfx");
        WriteFile(converter,
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$@\" > '" + log.toLocal8Bit() + "'\n"
                  "stub='MZ stand-in stub'; ext=.exe\n"
                  "if [ \"$1\" = --linux ]; then stub=\"$(printf '\\177ELF') stand-in stub\"; ext=; shift; fi\n"
                  "[ \"$1\" = -j ] && shift\n"
                  "if [ \"$1\" = -e ]; then\n"
                  "  name=$(basename \"$2\"); out=\"$3/${name%.*}.zip\"\n"
                  "  cp \"$2\" \"$out\" && exec zip -qJ \"$out\"\n"
                  "fi\n"
                  "name=$(basename \"$1\"); out=\"$2/${name%.*}$ext\"\n"
                  "{ printf '%s' \"$stub\"; cat \"$1\"; } > \"$out\" && exec zip -qA \"$out\"\n",
                  true);
        SetSfxConverterProgram(converter);
    }
    QStringList Logged() { return QString::fromLocal8Bit(Contents(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QString log, converter;
};

TEST_F(SelfExtractors, MakeExeRunsTheConverterAndOpensItsProgram) {
    // A folder whose name holds ".zip": only the file's own extension counts.
    QDir().mkpath(dir.filePath("x.zip.d"));
    const QString zipPath = Zip(QStringLiteral("x.zip.d/ARC.ZIP"), {QStringLiteral("src/a.txt")});
    const QString folder = dir.filePath("x.zip.d");
    struct Case {
        bool junior, linuxProgram;
        QStringList options;
        QString output;
    };
    const Case cases[] = {
        {true, false, {"-j"}, folder + "/ARC.exe"},
        {false, false, {}, folder + "/ARC.exe"},
        {true, true, {"--linux", "-j"}, folder + "/ARC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        QFile::remove(c.output);
        Open(zipPath);
        EXPECT_TRUE(Enabled("MakeEXEfile1Click"));
        EXPECT_FALSE(Enabled("MakeZipfromEXE1Click"));
        WhenShown<TSfxFrm>([c](TSfxFrm& d) {
            EXPECT_EQ(d.windowTitle(), "Make SFX File");
            EXPECT_TRUE(d.junior->isChecked());
            EXPECT_TRUE(d.linuxProgram->isChecked()) << "a Linux program by default";
            (c.junior ? d.junior : d.full)->setChecked(true);
            (c.linuxProgram ? d.linuxProgram : d.windows)->setChecked(true);
            d.Button1->click();
        });
        user.Clear();
        user.ExpectBox("Do you want to erase the original ZIP file ?", IDNO);
        window->MakeEXEfile1Click();
        EXPECT_EQ(Logged(), (c.options + QStringList{zipPath, folder}));
        EXPECT_EQ(window->ArchivePath(), c.output);
        EXPECT_EQ(window->windowTitle(), c.output);
        EXPECT_TRUE(QFileInfo::exists(zipPath)) << "No keeps the archive";
        EXPECT_EQ(Names(), QStringList{"src\\a.txt"});
        // The program can only go back to an archive now.
        EXPECT_FALSE(Enabled("MakeEXEfile1Click"));
        EXPECT_TRUE(Enabled("MakeZipfromEXE1Click"));
        EXPECT_EQ(RunPeer("unzip", {"-tq", c.output}).exitCode, 0);
    }
}

TEST_F(SelfExtractors, MakeZipFromExeRestoresTheArchiveAndMayEraseTheProgram) {
    const QString zipPath = Zip(QStringLiteral("back.zip"), {QStringLiteral("src/a.txt"), QStringLiteral("src/C.TXT")});
    const QString exePath = dir.filePath("back.exe");
    ASSERT_EQ(RunPeer(converter, {zipPath, dir.path()}).exitCode, 0);
    QFile::remove(zipPath);
    Open(exePath);
    EXPECT_FALSE(Enabled("MakeEXEfile1Click"));
    EXPECT_TRUE(Enabled("MakeZipfromEXE1Click"));
    user.ExpectBox("Do you want to erase the original EXE file ?", IDYES);
    window->MakeZipfromEXE1Click();
    EXPECT_EQ(Logged(), (QStringList{"-e", exePath, dir.path()}));
    EXPECT_EQ(window->ArchivePath(), zipPath);
    EXPECT_FALSE(QFileInfo::exists(exePath));
    EXPECT_EQ(Names().size(), 2);
    EXPECT_TRUE(Contents(zipPath).startsWith("PK\x03\x04"));
    EXPECT_EQ(RunPeer("unzip", {"-tq", zipPath}).exitCode, 0);
}

// The dialog states the size of each program for the system chosen: those
// built beside this program, in KiB rounded up ("Ko", as the labels always said).
TEST(SfxDialog, StatesTheSizesOfTheProgramsBuiltBesideIt) {
    const QDir bin(QCoreApplication::applicationDirPath());
    auto label = [&](const char* text, const char* file) {
        const QFileInfo program(bin.filePath(QLatin1String(file)));
        if (!program.exists()) return QString::fromLatin1(text);  // not built here
        return QStringLiteral("%1 (%2Ko)").arg(QLatin1String(text)).arg((program.size() + 1023) / 1024);
    };
    TSfxFrm dialog;
    ASSERT_TRUE(dialog.linuxProgram->isChecked());
    ASSERT_TRUE(QFileInfo(bin.filePath("tarvo-sfx-full.linux")).exists());
    EXPECT_EQ(dialog.full->text(), label("Full Featured SFX", "tarvo-sfx-full.linux"));
    EXPECT_EQ(dialog.junior->text(), label("Junior SFX", "tarvo-sfx-junior.linux"));
    dialog.windows->setChecked(true);
    EXPECT_EQ(dialog.full->text(), label("Full Featured SFX", "tarvo-sfx-full.exe"));
    EXPECT_EQ(dialog.junior->text(), label("Junior SFX", "tarvo-sfx-junior.exe"));
    dialog.linuxProgram->setChecked(true);
    EXPECT_EQ(dialog.junior->text(), label("Junior SFX", "tarvo-sfx-junior.linux"));
}

// The real converter, found beside the program as the window looks for it.
TEST_F(ArchiveTools, MakeExeAndBackWithTheConverterBesideTheProgram) {
    const QString zipPath = Zip(QStringLiteral("real.zip"), {QStringLiteral("src/a.txt"), QStringLiteral("src/C.TXT")});
    const QByteArray original = Contents(zipPath);
    const QString program = dir.filePath("real");
    Open(zipPath);
    WhenShown<TSfxFrm>([](TSfxFrm& d) {
        d.full->setChecked(true);
        d.linuxProgram->setChecked(true);
        d.Button1->click();
    });
    user.ExpectBox("Do you want to erase the original ZIP file ?", IDYES);
    window->MakeEXEfile1Click();
    ASSERT_EQ(window->ArchivePath(), program);
    EXPECT_FALSE(QFileInfo::exists(zipPath));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(RunPeer("unzip", {"-tq", program}).exitCode, 0);
    // The program itself tests and extracts its archive.
    EXPECT_EQ(RunPeer(program, {"-t"}).exitCode, 0);
    QDir().mkpath(dir.filePath("out"));
    EXPECT_EQ(RunPeer(program, {"-d", dir.filePath("out")}).exitCode, 0);
    EXPECT_EQ(Contents(dir.filePath("out/src/a.txt")), Contents(dir.filePath("src/a.txt")));
    // And back: the archive exactly as it was.
    user.ExpectBox("Do you want to erase the original EXE file ?", IDYES);
    window->MakeZipfromEXE1Click();
    EXPECT_EQ(window->ArchivePath(), zipPath);
    EXPECT_TRUE(Contents(zipPath) == original);
    EXPECT_FALSE(QFileInfo::exists(program));
}

TEST_F(SelfExtractors, ConverterFailuresKeepTheArchiveShown) {
    const QString zipPath = Zip(QStringLiteral("keep.zip"), {QStringLiteral("src/a.txt")});
    struct Case {
        QString program;
        QByteArray script;  // empty: the program does not exist
        std::string box;
    };
    const Case cases[] = {
        {dir.filePath("no/such/tarvo-sfx"), {}, "Error running tarvo-sfx !"},
        {dir.filePath("fails/tarvo-sfx"), "#!/bin/sh\nexit 2\n",
         "Error running tarvo-sfx !\r\n\r\nIt ended with exit status 2."},
        {dir.filePath("silent/tarvo-sfx"), "#!/bin/sh\nexit 0\n", "Output EXE file not found !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        if (!c.script.isEmpty()) WriteFile(c.program, c.script, true);
        SetSfxConverterProgram(c.program);
        Open(zipPath);
        WhenShown<TSfxFrm>([](TSfxFrm& d) { d.Button1->click(); });
        user.Clear();
        user.ExpectBox(c.box);
        window->MakeEXEfile1Click();
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].caption, "Tarvo 1.8");
        EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
        EXPECT_EQ(window->ArchivePath(), zipPath);
    }
    // Cancel in the dialog runs nothing.
    SetSfxConverterProgram(converter);
    WhenShown<TSfxFrm>([](TSfxFrm& d) { d.Button2->click(); });
    window->MakeEXEfile1Click();
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST(SfxConverter, OutputNamesComeFromTheFilesOwnExtension) {
    struct Case {
        const char* input;
        bool linuxProgram;
        const char* program;  // what Make EXE expects
        const char* archive;  // what Make Zip expects from the input
    };
    const Case cases[] = {
        {"/data/ARC.ZIP", false, "/data/ARC.exe", "/data/ARC.zip"},
        {"/data/x.zip.d/arc", false, "/data/x.zip.d/arc.exe", "/data/x.zip.d/arc.zip"},
        {"/data/backup.tar.zip", true, "/data/backup.tar", "/data/backup.tar.zip"},
        {"/data/SETUP.EXE", false, "/data/SETUP.exe", "/data/SETUP.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramOutputPath(c.input, c.linuxProgram), c.program) << c.input;
        EXPECT_EQ(ArchiveOutputPath(c.input), c.archive) << c.input;
    }
    const QStringList linuxJunior = MakeProgramCommand("tarvo-sfx", "/d/a b.zip", true, true);
    EXPECT_EQ(linuxJunior, (QStringList{"tarvo-sfx", "--linux", "-j", "/d/a b.zip", "/d"}));
    EXPECT_EQ(MakeArchiveCommand("tarvo-sfx", "/d/-x.exe"), (QStringList{"tarvo-sfx", "-e", "/d/-x.exe", "/d"}));
}

}  // namespace
