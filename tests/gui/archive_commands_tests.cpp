// The archive window's extract, add, remove and directory commands over the
// real engine, on archives that Info-ZIP zip makes while the test runs; the
// dialogs are answered as a user would, the boxes by the scripted responder.
#include "ArchiveDragOut.h"
#include "FakeEngine.h"
#include "IniSettings.h"
#include "TAddDiroptFrm.h"
#include "TFileCopyFrm.h"
#include "TGetStringFrm.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"
#include "platform/diskette_provider.h"
#include "platform/files.h"
#include "platform/scripted_responder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "WaitFor.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

const QString Q = QStringLiteral("\"");

class ArchiveCommands : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        Settings().TestAfter = 0;
        InstallZipFileEngine();
        InstallIniSettings(dir.filePath("tarvo.ini").toStdString());
        ASSERT_TRUE(dir.isValid());
        WriteFile("src/readme.txt", QByteArray("A small text file.\n").repeated(40));
        WriteFile("src/docs/guide.txt", QByteArray("Guide line\n").repeated(300));
        WriteFile("src/docs/sub/deep.txt", "deep\n");
        WriteFile("src/bin/data.bin", QByteArray(5000, 'x'));
        QDir().mkpath(Path("out"));
        form.show();
    }
    void TearDown() override {
        EngineFactory() = nullptr;
        InstallIniSettings({});
        SettingsStorage() = {};
        Settings() = TarvoSettings{};
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void WriteFile(const QString& name, const QByteArray& data) {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Runs a peer in the scratch folder; its standard output.
    QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr, const QString& folder = {}) {
        QProcess p;
        p.setWorkingDirectory(folder.isEmpty() ? dir.path() : Path(folder));
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        if (exitCode) *exitCode = p.exitCode();
        else EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // zip -r NAME ARGS... (run in the scratch folder, or in `folder` below it), then the archive in a window.
    TMDIChild* Open(const QString& name, const QStringList& args = {QStringLiteral("src")}, const QString& folder = {}) {
        Run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), Path(name)} + args, nullptr,
            folder);
        window = form.OpenArchiveWindow(Path(name), false);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The entry names as Python's zipfile reads them, sorted.
    QStringList Names(const QString& archive) {
        const QString out = Run(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys,zipfile\nfor n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):"
                                                " print(n)"),
                                 Path(archive)});
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Each entry as a peer reads it: "name host mode time", the mode in octal
    // and the time that of its extended timestamp field ("-" without one).
    QStringList Described(const QString& archive) {
        const QString script = QStringLiteral(
            "import struct,sys,zipfile\n"
            "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.filename):\n"
            "    x, t = i.extra, '-'\n"
            "    while len(x) >= 4:\n"
            "        k, n = struct.unpack('<HH', x[:4])\n"
            "        if k == 0x5455 and n >= 5 and x[4] & 1: t = str(struct.unpack('<I', x[5:9])[0])\n"
            "        x = x[4 + n:]\n"
            "    print(i.filename, i.create_system, '%o' % (i.external_attr >> 16), t)\n");
        return Run(QStringLiteral("python3"), {QStringLiteral("-c"), script, Path(archive)})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The data of one entry as a peer reads it.
    QByteArray EntryData(const QString& archive, const QString& name) {
        return Run(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys,zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())"),
                    Path(archive), name})
            .toUtf8();
    }
    // Gives a file or folder its mode and (odd-second) modification time.
    void SetModeAndTime(const QString& name, mode_t mode, time_t when) {
        const QByteArray path = QFile::encodeName(Path(name));
        ASSERT_EQ(::chmod(path.constData(), mode), 0) << name.toStdString();
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0) << name.toStdString();
    }
    void Link(const char* target, const QString& name) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(Path(name)).constData()), 0) << name.toStdString();
    }
    void UnzipTestPasses(const QString& archive) {
        int code = -1;
        const QString out = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), Path(archive)}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }
    // Selects the archive-tree item with this full path ("src\\docs\\guide.txt").
    void SelectEntry(const QString& fullPath) {
        TzipViewer* tree = window->ZipTree();
        for (int i = 1; i <= tree->ItemCount(); ++i)
            if (tree->GetItemFullPath(i) == fullPath) {
                tree->SetSelectedItem(i);
                return;
            }
        ADD_FAILURE() << "no item " << fullPath.toStdString();
    }
    // Selects a host directory in the directory tree, or a file in it.
    void SelectOnDisk(const QString& directory, const QString& file = {}) {
        TdirOutline* tree = window->DirTree();
        tree->OpenPath(directory);
        if (file.isEmpty()) return;
        QTreeWidgetItem* item = tree->currentItem();
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == file) tree->setCurrentItem(item->child(i));
        ASSERT_EQ(tree->currentItem()->text(0), file);
    }
    // The directory tree's items beside the selected one (or below it, for a directory).
    QStringList DiskItems() const {
        QTreeWidgetItem* item = window->DirTree()->currentItem();
        if (item->childCount() == 0) item = item->parent();
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
        return texts;
    }
    // Answers the next modal dialog of type Dialog.
    template <typename Dialog>
    void WhenShown(std::function<void(Dialog&)> act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr) << "no " << Dialog::staticMetaObject.className();
            act(*d);
        });
    }
    // Types Text into the one-line dialog and presses Ok (or Cancel); `then` prepares the next one.
    void AnswerString(const QString& text, bool ok = true, std::function<void()> then = {}) {
        WhenShown<TGetStringFrm>([=, this](TGetStringFrm& d) {
            prompts << d.Label1->text();
            initial << d.Edit1->text();
            d.Edit1->setText(text);
            if (then) then();
            (ok ? d.Button1 : d.Button2)->click();
        });
    }

    // Declared before the form, so it is destroyed after it: the folder still exists while the
    // windows close.
    QTemporaryDir dir;
    TMainForm form;
    TMDIChild* window = nullptr;
    QStringList prompts, initial;
    // Whatever the responder reports through this callback becomes a failure of the running test.
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

// ---- extract

TEST_F(ArchiveCommands, AFileComesOutByteForByteIntoTheSelectedDirectory) {
    ASSERT_TRUE(Open("a.zip"));
    SelectEntry("src\\docs\\guide.txt");
    SelectOnDisk(Path("out"));
    // The box names the entry without its stored path. After No the file must not exist and the
    // window must be idle again.
    user.ExpectBox(("Extract : \"guide.txt\"\r\n\r\nTO : \"" + Path("out") + "\"").toStdString(), IDNO);
    window->Extract2Click();
    EXPECT_FALSE(QFileInfo::exists(Path("out/guide.txt")));
    EXPECT_FALSE(window->IsBusy());

    // A file selected in the directory tree: its directory is the target.
    WriteFile("out/marker", "m");
    SelectOnDisk(Path("out"), "marker");
    user.ExpectBox("", IDYES);
    window->Extract2Click();
    // A single file loses its stored directories: src/docs/guide.txt lands directly in out.
    EXPECT_EQ(Read("out/guide.txt"), Read("src/docs/guide.txt"));
    // The directory tree lists the new file beside the one still selected.
    EXPECT_EQ(window->DirTree()->currentItem()->text(0), "marker");
    QStringList listed = DiskItems();
    // DiskItems returns the tree's own order, which is not what is tested here, so the names are
    // sorted before comparing.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"guide.txt", "marker"}));
    EXPECT_EQ(user.Boxes().back().caption, "Tarvo 1.8");
    EXPECT_EQ(user.Boxes().back().icon, MB_ICONQUESTION);
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
}

TEST_F(ArchiveCommands, ADirectoryComesOutWithItsSubdirectoriesAndTheMasks) {
    ASSERT_TRUE(Open("a.zip"));
    SelectEntry("src\\docs");
    SelectOnDisk(Path("out"));
    // Ok on an empty mask asks again, starting from "*.*".
    AnswerString(QString(), true, [this] { AnswerString(QStringLiteral("GUIDE.*;*.txt")); });
    user.ExpectBox(("Extract files from : \"docs\"\r\n\r\nTO : \"" + Path("out") + "\"").toStdString(), IDYES);
    window->Extract2Click();
    // Two recorded prompts show that the empty answer reopened the dialog instead of extracting
    // with no mask.
    EXPECT_EQ(prompts, (QStringList{"Select extract mask : (*.TXT;*.ME;...)", "Select extract mask : (*.TXT;*.ME;...)"}));
    EXPECT_EQ(initial, (QStringList{"*.*", "*.*"}));
    // Level 2: the selected directory's own name and what lies below it.
    EXPECT_EQ(Read("out/docs/guide.txt"), Read("src/docs/guide.txt"));
    // deep.txt matches just the second mask, *.txt, and lies one level further down, so both the
    // mask list and the descent into subdirectories are covered.
    EXPECT_EQ(Read("out/docs/sub/deep.txt"), "deep\n");
    // Levels above the selected directory are cut off: src\docs\sub\deep.txt becomes
    // docs/sub/deep.txt, and no src folder appears.
    EXPECT_FALSE(QFileInfo::exists(Path("out/src")));

    // Cancel in the mask dialog: nothing asked, nothing written, window idle.
    prompts.clear();
    AnswerString(QStringLiteral("*.*"), false);
    window->Extract2Click();
    // One prompt: unlike Ok on an empty mask, Cancel does not ask again.
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(window->IsBusy());
}

TEST_F(ArchiveCommands, ExtractAllTakesTopLevelFilesWhateverTheMasks) {
    WriteFile("top/readme.doc", "top level");
    WriteFile("top/doc/a.txt", "a");
    WriteFile("top/doc/b.doc", "b");
    // Zipped from inside "top", so readme.doc is stored at the root of the archive. Zipped from
    // the scratch folder it would be top/readme.doc and no top-level file.
    ASSERT_TRUE(Open("all.zip", {"readme.doc", "doc"}, "top"));
    SelectOnDisk(Path("out"));
    AnswerString(QStringLiteral("*.TXT"));
    user.ExpectBox(("Extract all files To : \"" + Path("out") + "\" ?").toStdString(), IDYES);
    window->ExtractAll1Click();
    // The mask *.TXT does not match readme.doc, which still comes out because it is at the top
    // level. In doc the mask counts: a.txt matches despite its lower case, b.doc does not.
    EXPECT_EQ(Read("out/readme.doc"), "top level");
    EXPECT_EQ(Read("out/doc/a.txt"), "a");
    EXPECT_FALSE(QFileInfo::exists(Path("out/doc/b.doc")));

    // No to the question: the Cancel button never showed, the window is idle.
    AnswerString(QStringLiteral("*.*"));
    user.ExpectBox("", IDNO);
    window->ExtractAll1Click();
    EXPECT_FALSE(window->findChild<QWidget*>("cancelpanel")->isVisible());
    EXPECT_FALSE(window->IsBusy());
}

// "Yes to all" answers for the rest of the command, across its top-level
// directories; the next command asks again.
TEST_F(ArchiveCommands, YesToAllHoldsForTheRestOfTheCommandOnly) {
    WriteFile("top/one.txt", "one");
    WriteFile("top/a/two.txt", "two");
    WriteFile("top/b/three.txt", "three");
    ASSERT_TRUE(Open("all.zip", {"one.txt", "a", "b"}, "top"));
    Settings().Extract_Overwrite = 2;
    window->Engine()->SetOverwriteMode(2);
    for (const char* name : {"out/one.txt", "out/a/two.txt", "out/b/three.txt"}) WriteFile(name, "old");
    SelectOnDisk(Path("out"));
    AnswerString(QStringLiteral("*.*"));
    user.ExpectBox("", IDYES);
    user.ExpectBox("", IDYESTOALL);
    window->ExtractAll1Click();
    ASSERT_EQ(user.Boxes().size(), 2u);
    EXPECT_EQ(user.Boxes()[1].text.rfind("Replace file :", 0), 0u);
    EXPECT_EQ(Read("out/one.txt"), "one");
    EXPECT_EQ(Read("out/a/two.txt"), "two");
    EXPECT_EQ(Read("out/b/three.txt"), "three");

    WriteFile("out/one.txt", "old again");
    SelectEntry("one.txt");
    user.ExpectBox("", IDYES);
    user.ExpectBox("", IDNO);
    window->Extract2Click();
    ASSERT_EQ(user.Boxes().size(), 4u);
    EXPECT_EQ(user.Boxes()[3].text.rfind("Replace file :", 0), 0u);
    EXPECT_EQ(Read("out/one.txt"), "old again");
}

// Extract to... takes its folder from the folder dialog, whatever the directory
// tree shows; an extraction that took long offers that folder to the file
// manager, which gets it as one argument.
TEST_F(ArchiveCommands, ExtractToAChosenFolderAndTheOfferToOpenIt) {
    ASSERT_TRUE(Open("a.zip"));
    SelectOnDisk(Path("out"));
    const QString chosen = Path("chosen; $(echo) folder");
    QDir().mkpath(chosen);
    // The desktop's opener, as the test's own program on the path.
    const QString bin = Path("bin");
    QDir().mkpath(bin);
    WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/opened\"\n");
    QFile::setPermissions(Path("bin/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    const struct {
        int openAfter;  // seconds
        bool offered;
    } cases[] = {{3600, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openAfter);
        QDir(chosen).removeRecursively();
        QDir().mkpath(chosen);
        Settings().OpenFolderAfter = static_cast<int16_t>(c.openAfter);
        WhenShown<QFileDialog>([&](QFileDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Extract to");
            EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
            d.setDirectory(chosen);
            d.selectFile(chosen);
            QMetaObject::invokeMethod(&d, "accept");
            AnswerString(QStringLiteral("*.*"));
        });
        user.ExpectBox(("Extract all files To : \"" + chosen + "\" ?").toStdString(), IDYES);
        if (c.offered) {
            user.ExpectBox(("The extraction has finished.\r\n\r\nOpen \"" + chosen + "\" in the file manager ?").toStdString(),
                           IDYES);
        }
        window->ExtractTo1Click();
        EXPECT_EQ(Read(QDir(chosen).filePath("src/docs/guide.txt").mid(dir.path().size() + 1)), Read("src/docs/guide.txt"));
        EXPECT_FALSE(QFileInfo::exists(Path("out/src")));
        if (c.offered) {
            EXPECT_TRUE(WaitFor([&] { return Read("bin/opened") == (chosen + "|").toUtf8(); })) << Read("bin/opened").toStdString();
        }
        EXPECT_EQ(window->findChild<TdirOutline*>()->SelectedDirectory(), Path("out"));
    }
    qputenv("PATH", path);
}

// The password is asked once per command, however many encrypted entries follow.
TEST_F(ArchiveCommands, AnEncryptedArchiveAsksForThePasswordOnce) {
    ASSERT_TRUE(Open("enc.zip", {"-P", "secret", "src"}));
    SelectOnDisk(Path("out"));
    AnswerString(QStringLiteral("*.*"));
    user.ExpectBox("", IDYES);
    // A single answer is scripted although src holds four encrypted files.
    user.ExpectPassword(std::string("secret"));
    window->ExtractAll1Click();
    EXPECT_EQ(user.Passwords().size(), 1u);
    // Two files are compared, so at least one is not the first entry; its right contents show that
    // the password was kept for later entries.
    EXPECT_EQ(Read("out/src/docs/guide.txt"), Read("src/docs/guide.txt"));
    EXPECT_EQ(Read("out/src/bin/data.bin"), Read("src/bin/data.bin"));
}

// Nothing selected in the directory tree: the configured directory, else home.
TEST_F(ArchiveCommands, WithoutADirectoryTheTargetIsTheDefaultOrHome) {
    ASSERT_TRUE(Open("a.zip"));
    SelectEntry("src\\readme.txt");
    // Clears the selection, so the command has no target of its own and must fall back.
    window->DirTree()->setCurrentItem(nullptr);
    // DefAddDir is still at its default here, so home is offered. The answer is No because Yes
    // would write into the real home directory.
    user.ExpectBox(("Extract : \"readme.txt\"\r\n\r\nTO : \"" + QDir::homePath() + "\"").toStdString(), IDNO);
    window->Extract2Click();
    // Once set, the configured directory is used in place of home.
    Settings().DefAddDir = Path("out").toStdString();
    user.ExpectBox(("Extract : \"readme.txt\"\r\n\r\nTO : \"" + Path("out") + "\"").toStdString(), IDYES);
    window->Extract2Click();
    EXPECT_EQ(Read("out/readme.txt"), Read("src/readme.txt"));
}

// ---- add

TEST_F(ArchiveCommands, AFileOfTheDirectoryTreeIsAddedWithTheDialogsOptions) {
    ASSERT_TRUE(Open("a.zip"));
    WriteFile("new/fresh.txt", "fresh data\n");
    SelectOnDisk(Path("new"), "fresh.txt");
    // Turns on the question after the add: the two boxes scripted below are "Test archive ?" and,
    // after Yes, its result.
    Settings().TestAfter = 1;
    WhenShown<TFileCopyFrm>([](TFileCopyFrm& d) {
        EXPECT_EQ(d.windowTitle(), "Add File To Zip");
        EXPECT_EQ(d.Panel1->text(), "fresh.txt");
        EXPECT_TRUE(d.CtrlUpdate->isChecked());
        EXPECT_TRUE(d.CtrlFullPath->isChecked());
        EXPECT_FALSE(d.CtrlSpan->isEnabled());  // the archive is on no diskette
        EXPECT_FALSE(d.CtrlFormat->isEnabled());
        EXPECT_EQ(d.Edit1->echoMode(), QLineEdit::Password);
        // Without the full path the entry is stored under its bare name, fresh.txt, which the
        // checks below look for.
        d.CtrlFullPath->setChecked(false);
        d.CtrlMove->setChecked(true);
        d.OkButton->click();
    });
    user.ExpectBox("Test archive ?", IDYES);
    user.ExpectBox("Zip file verified !");
    window->Add3Click();
    EXPECT_TRUE(Names("a.zip").contains("fresh.txt"));
    EXPECT_FALSE(QFileInfo::exists(Path("new/fresh.txt")));  // moved, once it was in
    EXPECT_TRUE(QFileInfo::exists(Path("new")));
    EXPECT_EQ(window->DirTree()->SelectedDirectory(), Path("new"));
    EXPECT_EQ(window->DirTree()->currentItem()->childCount(), 1);  // the empty directory's placeholder
    UnzipTestPasses("a.zip");
    // The window shows the new entry.
    SelectEntry("fresh.txt");
}

TEST_F(ArchiveCommands, ADirectoryWithRecursionAndFullPathsAddsTheTree) {
    WriteFile("tree/one.txt", "1");
    WriteFile("tree/two.TXT", "2");
    WriteFile("tree/skip.bin", "b");
    WriteFile("tree/inner/three.txt", "3");
    WriteFile("tree/.hidden.txt", "h");
    ASSERT_TRUE(Open("a.zip"));
    SelectOnDisk(Path("tree"));
    Settings().recursedir = true;
    WhenShown<TAddDiroptFrm>([this](TAddDiroptFrm& d) {
        EXPECT_EQ(d.windowTitle(), "Add Directory");
        EXPECT_EQ(d.Panel1->text(), Path("tree"));
        EXPECT_EQ(d.ComboBox1->currentText(), "*.*");
        EXPECT_TRUE(d.ctrlrecurse->isChecked());
        EXPECT_TRUE(d.CtrlFullPath->isChecked());
        EXPECT_FALSE(d.CtrlFullPath->isEnabled());
        EXPECT_TRUE(d.CtrlUpdate->isChecked());
        // Two masks that both match two.TXT: it goes in once.
        d.ComboBox1->setEditText(QStringLiteral("*.txt;*.TXT"));
        d.CtrlMove->setChecked(true);
        d.OkButton->click();
    });
    window->Add3Click();
    // Stored from the folder's own name on.
    QStringList names = Names("a.zip").filter(QStringLiteral("tree/"));
    EXPECT_EQ(names, (QStringList{"tree/inner/three.txt", "tree/one.txt", "tree/two.TXT"}));
    UnzipTestPasses("a.zip");
    // Moved: the files that went in are gone, the rest and the directories stay.
    EXPECT_FALSE(QFileInfo::exists(Path("tree/one.txt")));
    EXPECT_FALSE(QFileInfo::exists(Path("tree/inner/three.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("tree/inner")));
    EXPECT_EQ(Read("tree/skip.bin"), "b");
    EXPECT_EQ(Read("tree/.hidden.txt"), "h");
    // The typed masks joined the list beside the settings file.
    EXPECT_EQ(Read("pathmask.lst"), "*.txt;*.TXT\r\n");
}

// However files come in (a folder of the directory tree with its subfolders, a
// file of it, a file dropped), they are recorded as tarvo-cli add records
// them: host Unix, the file's mode, its time to the second in the extended
// timestamp field.
TEST_F(ArchiveCommands, EveryWayOfAddingRecordsUnixModesAndExactTimes) {
    WriteFile("host/run.sh", "#!/bin/sh\necho run\n");
    WriteFile("host/private/secret.txt", "for the owner and the group\n");
    SetModeAndTime("host/run.sh", 0755, 1700000001);
    SetModeAndTime("host/private/secret.txt", 0640, 1700000003);
    SetModeAndTime("host/private", 0700, 1700000005);
    SetModeAndTime("host", 0755, 1700000007);
    const struct {
        const char* what;
        std::function<void()> add;
        QStringList described;
    } cases[] = {
        {"a folder of the directory tree",
         [this] {
             SelectOnDisk(Path("host"));
             WhenShown<TAddDiroptFrm>([](TAddDiroptFrm& d) {
                 d.ApplySettings(true, true);
                 d.OkButton->click();
             });
             window->Add3Click();
         },
         {"host/ 3 40755 1700000007", "host/private/ 3 40700 1700000005",
          "host/private/secret.txt 3 100640 1700000003", "host/run.sh 3 100755 1700000001"}},
        {"a file of the directory tree",
         [this] {
             SelectOnDisk(Path("host"), "run.sh");
             WhenShown<TFileCopyFrm>([](TFileCopyFrm& d) {
                 d.CtrlFullPath->setChecked(false);
                 d.OkButton->click();
             });
             window->Add3Click();
         },
         {"run.sh 3 100755 1700000001"}},
        {"a file dropped",
         [this] {
             WhenShown<TFileCopyFrm>([](TFileCopyFrm& d) {
                 d.CtrlFullPath->setChecked(false);
                 d.OkButton->click();
             });
             window->DropFiles({Path("host/private/secret.txt")});
         },
         {"secret.txt 3 100640 1700000003"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString archive = QStringLiteral("modes%1.zip").arg(n++);
        window = form.OpenArchiveWindow(Path(archive), true);
        ASSERT_NE(window, nullptr) << c.what;
        c.add();
        EXPECT_EQ(Described(archive), c.described) << c.what;
        UnzipTestPasses(archive);
    }
}

// Without "Store symbolic links as links" a link to a file is followed and
// links to folders or to nothing are left out, each named in the add's final
// word; with it every link goes in as a link, its target as its data. The
// choice is remembered.
TEST_F(ArchiveCommands, LinksAreFollowedOrLeftOutAndSaidSoUnlessStoredAsLinks) {
    WriteFile("lnk/data.txt", "the data\n");
    WriteFile("lnk/sub/inner.txt", "inner\n");
    SetModeAndTime("lnk/data.txt", 0644, 1700000001);
    Link("data.txt", "lnk/to-file");
    Link("sub", "lnk/to-dir");
    Link("missing", "lnk/to-nothing");
    auto addFolder = [this](const QString& archive, bool storeLinks) {
        window = form.OpenArchiveWindow(Path(archive), true);
        ASSERT_NE(window, nullptr);
        SelectOnDisk(Path("lnk"));
        WhenShown<TAddDiroptFrm>([storeLinks](TAddDiroptFrm& d) {
            EXPECT_TRUE(d.CtrlLinks->isEnabled());
            EXPECT_FALSE(d.CtrlLinks->isChecked());  // as remembered
            d.ApplySettings(true, true);
            d.CtrlLinks->setChecked(storeLinks);
            d.OkButton->click();
        });
        window->Add3Click();
    };

    user.ExpectBox(("Symbolic links were not stored as links :\r\n\r\n" + Path("lnk/to-dir") +
                    " : a link to a folder, not added\r\n" + Path("lnk/to-file") + " : a link, its file added\r\n" +
                    Path("lnk/to-nothing") + " : a link to nothing, not added\r\n\r\n"
                    "\"Store symbolic links as links\" stores them as links.")
                       .toStdString());
    addFolder(QStringLiteral("followed.zip"), false);
    // The followed link is the file it leads to, mode and time included.
    const QStringList followed = Described("followed.zip");
    QStringList withoutTimes;
    for (const QString& line : followed) withoutTimes << line.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(withoutTimes, (QStringList{"lnk/ 3 40755", "lnk/data.txt 3 100644", "lnk/sub/ 3 40755",
                                         "lnk/sub/inner.txt 3 100644", "lnk/to-file 3 100644"}));
    EXPECT_TRUE(followed.contains("lnk/to-file 3 100644 1700000001")) << followed.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(EntryData("followed.zip", "lnk/to-file"), "the data\n");
    EXPECT_FALSE(Settings().StoreLinks);

    addFolder(QStringLiteral("links.zip"), true);
    const QStringList described = Described("links.zip");
    for (const char* link : {"lnk/to-dir", "lnk/to-file", "lnk/to-nothing"})
        EXPECT_EQ(described.filter(QRegularExpression(QStringLiteral("^%1 3 120777 [0-9]+$").arg(link))).size(), 1)
            << link << " in " << described.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(EntryData("links.zip", "lnk/to-dir"), "sub");
    EXPECT_EQ(EntryData("links.zip", "lnk/to-nothing"), "missing");
    UnzipTestPasses("links.zip");
    // Remembered, in the settings file too: the next dialog starts with it.
    EXPECT_TRUE(Settings().StoreLinks);
    EXPECT_TRUE(Read("tarvo.ini").contains("StoreLinks=1"));
    WhenShown<TAddDiroptFrm>([](TAddDiroptFrm& d) {
        EXPECT_TRUE(d.CtrlLinks->isChecked());
        d.CancelButton->click();
    });
    SelectOnDisk(Path("lnk"));
    window->Add3Click();

    // A link to a folder dropped itself goes in as a link too.
    window = form.OpenArchiveWindow(Path("dropped.zip"), true);
    ASSERT_NE(window, nullptr);
    WhenShown<TAddDiroptFrm>([](TAddDiroptFrm& d) {
        d.ApplySettings(true, true);
        d.OkButton->click();
    });
    window->DropFiles({Path("lnk/to-dir")});
    EXPECT_EQ(Described("dropped.zip").join(QLatin1Char('|')).section(QLatin1Char(' '), 0, 2), "to-dir 3 120777");
}

// A folder added with its subfolders is stored from its own name on, as zip -r
// in its parent stores it, whether chosen in the directory tree or dropped
// (each dropped folder from its own name); an update finds those names again.
// Without subfolders full paths are the host path without its drive part.
TEST_F(ArchiveCommands, AFolderWithItsSubfoldersIsStoredFromItsOwnName) {
    WriteFile("x/src/docs/a.txt", "a\n");
    WriteFile("x/src/docs/sub/b.txt", "b\n");
    WriteFile("y/other/c.txt", "c\n");
    const QString docs = Path("x/src/docs").mid(1);
    const struct {
        const char* what;
        bool dropped;
        bool recurse;
        bool fullPath;
        QStringList names;
    } cases[] = {
        {"with subfolders", false, true, true, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt"}},
        {"dropped, with subfolders", true, true, true,
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "other/", "other/c.txt"}},
        {"alone, full paths", false, false, true, {docs + "/", docs + "/a.txt"}},
        {"alone, no paths", false, false, false, {"a.txt"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString archive = QStringLiteral("stored%1.zip").arg(n++);
        window = form.OpenArchiveWindow(Path(archive), true);
        ASSERT_NE(window, nullptr) << c.what;
        auto answer = [this, &c] {
            WhenShown<TAddDiroptFrm>([&c](TAddDiroptFrm& d) {
                d.ApplySettings(c.recurse, c.fullPath);
                d.OkButton->click();
            });
        };
        answer();
        if (c.dropped) {
            window->DropFiles({Path("x/src/docs"), Path("y/other")});
        } else {
            SelectOnDisk(Path("x/src/docs"));
            window->Add3Click();
        }
        EXPECT_EQ(Names(archive), c.names) << c.what;
        UnzipTestPasses(archive);
        if (!c.dropped && c.recurse) {
            // The update compares the same stored names: nothing is new.
            answer();
            user.ExpectBox("Nothing to do !");
            window->Add3Click();
        }
    }
}

// Files dropped that cannot be stored are named, with why, in the add's
// final message; the rest goes in. An update with nothing to do says so, and
// that is no packing error.
TEST_F(ArchiveCommands, WhatWasNotStoredIsNamedInTheFinalMessage) {
    ASSERT_TRUE(Open("a.zip"));
    WriteFile("new/fresh.txt", "fresh data\n");
    const QString pipe = Path("new/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Settings().TestAfter = 0;
    auto acceptOptions = [this](bool freshen) {
        WhenShown<TFileCopyFrm>([freshen](TFileCopyFrm& d) {
            if (freshen) d.CtrlFreshen->setChecked(true);
            d.OkButton->click();
        });
    };
    acceptOptions(false);
    user.ExpectBox(("Not every file was added !\r\n\r\nNot a regular file, not added : " + pipe).toStdString());
    window->DropFiles({Path("new/fresh.txt"), pipe});
    EXPECT_EQ(user.Boxes().back().caption, "Tarvo 1.8 [Error]");
    EXPECT_TRUE(Names("a.zip").contains(Path("new/fresh.txt").mid(1)));
    UnzipTestPasses("a.zip");

    acceptOptions(true);
    user.ExpectBox("Nothing to do !");
    window->DropFiles({Path("new/fresh.txt")});
    EXPECT_FALSE(window->IsBusy());
}

TEST_F(ArchiveCommands, NoMatchingFileIsReportedAndChangesNothing) {
    ASSERT_TRUE(Open("a.zip"));
    // This directory holds data.bin alone, so *.txt finds nothing.
    SelectOnDisk(Path("src/bin"));
    WhenShown<TAddDiroptFrm>([](TAddDiroptFrm& d) {
        d.ComboBox1->setEditText(QStringLiteral("*.txt"));
        d.OkButton->click();
    });
    user.ExpectBox("No files found !");
    window->Add3Click();
    EXPECT_EQ(user.Boxes().back().caption, "Tarvo 1.8 [Error]");
    // Still the four files plus the entries src/, src/bin/, src/docs/ and src/docs/sub/ that zip
    // -r stores.
    EXPECT_EQ(Names("a.zip").size(), 8);
    EXPECT_FALSE(window->IsBusy());
}

TEST_F(ArchiveCommands, AddDialogRules) {
    TFileCopyFrm d;
    d.AllowSpanning(true);
    d.CtrlSpan->click();
    // A new set is written whole: formatting on, adding the only action.
    EXPECT_TRUE(d.CtrlFormat->isEnabled());
    EXPECT_TRUE(d.CtrlFormat->isChecked());
    EXPECT_TRUE(d.CtrlAdd->isChecked());
    EXPECT_FALSE(d.CtrlUpdate->isEnabled());
    EXPECT_FALSE(d.CtrlFreshen->isEnabled());
    d.CtrlSpan->click();
    EXPECT_FALSE(d.CtrlFormat->isEnabled());
    EXPECT_FALSE(d.CtrlFormat->isChecked());
    EXPECT_TRUE(d.CtrlUpdate->isEnabled());
    EXPECT_TRUE(d.CtrlFreshen->isEnabled());

    TAddDiroptFrm dirs;
    dirs.ApplySettings(false, false);
    EXPECT_FALSE(dirs.CtrlFullPath->isChecked());
    dirs.ctrlrecurse->click();
    EXPECT_TRUE(dirs.CtrlFullPath->isChecked());
    EXPECT_FALSE(dirs.CtrlFullPath->isEnabled());
    dirs.ctrlrecurse->click();
    EXPECT_TRUE(dirs.CtrlFullPath->isEnabled());
    EXPECT_TRUE(dirs.CtrlFullPath->isChecked());  // the check stays

    // A diskette set holds no links: storing them is not offered while spanning.
    for (TAddDialog* dialog : std::initializer_list<TAddDialog*>{&d, &dirs}) {
        dialog->AllowSpanning(true);
        dialog->CtrlLinks->setChecked(true);
        EXPECT_TRUE(dialog->Options().StoreLinks);
        dialog->CtrlSpan->click();
        EXPECT_FALSE(dialog->CtrlLinks->isEnabled());
        EXPECT_FALSE(dialog->Options().StoreLinks);
        dialog->CtrlSpan->click();
        EXPECT_TRUE(dialog->CtrlLinks->isEnabled());
        EXPECT_TRUE(dialog->Options().StoreLinks);
    }

    // Spanning goes by the archive's drive, not by a host name's first letter.
    for (const char* path : {"a.zip", "a:x.zip", "/home/a.zip", "b/c.zip"}) EXPECT_FALSE(ArchiveOnDiskette(path)) << path;
}

TEST_F(ArchiveCommands, TheMaskListKeepsATypedTextAlsoOnCancel) {
    WriteFile("pathmask.lst", "*.TXT\r\n*.C;*.H\r\n");
    // `listed` is the count on opening, before the new text is typed. The file starts with two
    // lines. *.DOC is new and makes three; *.TXT is there already and adds nothing; the second
    // *.DOC finds three and adds nothing either.
    const struct {
        const char* typed;
        int listed;
    } dialogs[] = {{"*.DOC", 2}, {"*.TXT", 3}, {"*.DOC", 3}};
    for (const auto& c : dialogs) {
        TAddDiroptFrm d;
        EXPECT_EQ(d.ComboBox1->count(), c.listed) << c.typed;
        d.ComboBox1->setEditText(QString::fromLatin1(c.typed));
        // Closes the dialog as Cancel would; the typed text must be saved all the same.
        d.reject();
    }
    // Old lines keep their order and the new one is appended at the end, once.
    EXPECT_EQ(Read("pathmask.lst"), "*.TXT\r\n*.C;*.H\r\n*.DOC\r\n");
}

TEST_F(ArchiveCommands, ASpannedArchiveIsNeverUpdated) {
    EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
    const QString path = Path("set.zip");
    WriteFile("set.zip", "x");
    FakeArchives()[path.toStdString()] = {{"a.txt"}, {EntryInfo{}}, true, {}};
    window = form.OpenArchiveWindow(path, false);
    ASSERT_NE(window, nullptr);
    window->ZipTree()->SetSelectedItem(1);
    const std::vector<std::function<void()>> commands{
        [this] { window->Add3Click(); },         [this] { window->DropFiles({Path("src")}); },
        [this] { window->Remove1Click(); },      [this] { window->Bywildcard1Click(); },
        [this] { window->RemoveAll2Click(); }};
    for (const auto& command : commands) {
        user.ExpectBox("Cannot update Spanned file !");
        command();
    }
    FakeArchives().clear();
}

// ---- remove

TEST_F(ArchiveCommands, RemovingAFileAsksWithItsStoredNameAndTakesAnEmptyDirectoryAlong) {
    WriteFile("up/DOCS/README.TXT", "r");
    WriteFile("up/KEEP.TXT", "k");
    ASSERT_TRUE(Open("up.zip", {"DOCS", "KEEP.TXT"}, "up"));
    TzipViewer* tree = window->ZipTree();
    // The search ignores case because the tree may show a name in another case than the archive
    // stores, while the box has to quote the stored README.TXT.
    for (int i = 1; i <= tree->ItemCount(); ++i)
        if (tree->ItemText(i).compare("readme.txt", Qt::CaseInsensitive) == 0) tree->SetSelectedItem(i);
    user.ExpectBox("Permanently remove \"README.TXT\" from zip file ?", IDNO);
    window->Remove1Click();
    // DOCS/, DOCS/README.TXT and KEEP.TXT: after No all three are still there.
    EXPECT_EQ(Names("up.zip").size(), 3);
    user.ExpectBox("Permanently remove \"README.TXT\" from zip file ?", IDYES);
    window->Remove1Click();
    // The entry DOCS/ stays in the archive even though its last file is gone.
    EXPECT_EQ(Names("up.zip"), (QStringList{"DOCS/", "KEEP.TXT"}));
    UnzipTestPasses("up.zip");
    // The directory had no file left: no item for it after the reload.
    ASSERT_EQ(tree->ItemCount(), 1);
    EXPECT_EQ(tree->ItemText(1).toUpper(), "KEEP.TXT");
}

// Exactly the entries shown below the directory item go, found by the items'
// catalogue indices; a sibling whose name differs only in case is another entry.
TEST_F(ArchiveCommands, RemovingABranchTakesExactlyTheEntriesBelowIt) {
    ASSERT_TRUE(Open("a.zip"));
    TzipViewer* tree = window->ZipTree();
    SelectEntry("src\\docs");
    const int docs = tree->SelectedItem();
    QStringList below;
    // Items follow each other in tree order, so the branch is the run of items after the directory
    // with a deeper level. The run ends at the first item on the same level or higher. Under
    // src\docs it yields guide.txt and sub\deep.txt; the item sub has children and is skipped.
    for (int i = docs + 1; i <= tree->ItemCount() && tree->ItemLevel(i) > tree->ItemLevel(docs); ++i)
        if (!tree->HasItems(i)) below << QString::fromStdString(window->Engine()->EntryName(tree->ItemData(i)));
    EXPECT_EQ(below.size(), 2);
    user.ExpectBox("Permanently remove directory \"src\\docs\" from zip file ?", IDYES);
    window->Remove1Click();
    // zip -r also stored the directories themselves; they have no items and stay.
    EXPECT_EQ(Names("a.zip"), (QStringList{"src/", "src/bin/", "src/bin/data.bin", "src/docs/", "src/docs/sub/",
                                           "src/readme.txt"}));
    UnzipTestPasses("a.zip");

    // Two entries whose names differ only in case: removing one keeps the other.
    const QString script = QStringLiteral(
        "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'a')\nz.writestr('Dir/Note.txt','upper')\n"
        "z.writestr('dir/note.txt','lower')\nz.writestr('keep.txt','k')\nz.close()");
    Run("python3", {"-c", script, Path("mixed.zip")});
    window = form.OpenArchiveWindow(Path("mixed.zip"), false);
    ASSERT_NE(window, nullptr);
    tree = window->ZipTree();
    // Ends as the first item that has children: once set, it keeps its value through the rest of
    // the loop.
    int item = 0;
    for (int i = 1; i <= tree->ItemCount(); ++i)
        if (tree->HasItems(i)) item = item ? item : i;
    ASSERT_GT(item, 0);
    tree->SetSelectedItem(item);
    QStringList shown;
    // Collected before the removal, which changes the tree. The names are brought to slashes to
    // match what zipfile prints.
    for (int c = tree->GetFirstChild(item); c > 0; c = tree->GetNextChild(c))
        shown << QString::fromStdString(window->Engine()->EntryName(tree->ItemData(c))).replace('\\', '/');
    user.ExpectBox("", IDYES);
    window->Remove1Click();
    // The expectation is derived from what the tree showed below the item, so it holds whether Dir
    // and dir appear as one branch or two.
    QStringList expected{"Dir/Note.txt", "dir/note.txt", "keep.txt"};
    for (const QString& gone : shown) expected.removeAll(gone);
    // QStringList sorts by character code like Python, so both lists put Dir before dir.
    expected.sort();
    EXPECT_EQ(Names("mixed.zip"), expected);
}

TEST_F(ArchiveCommands, RemovingByWildcardTakesExactlyTheTitlesThatMatch) {
    for (const char* name : {"w/report.txt", "w/my_report_1.txt", "w/other.txt", "w/a.tar.gz", "w/b.gz",
                             "w/notes.txt~", "w/keep.BAK", "w/sub/x.bak", "w/y.tmp", "w/z.TMP.txt"})
        WriteFile(name, "data");
    ASSERT_TRUE(Open("w.zip", {"-D", "."}, "w"));
    struct Case {
        const char* masks;
        QStringList removed;
    };
    const Case cases[] = {
        {"*report*.txt", {"my_report_1.txt", "report.txt"}},
        {"*.tar.gz", {"a.tar.gz"}},
        {"*~", {"notes.txt~"}},
        {"*.BAK;*.TMP", {"keep.BAK", "sub/x.bak", "y.tmp"}},
    };
    QStringList left = Names("w.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masks);
        // No first: the archive stays as it was; then Yes.
        for (const int answer : {IDNO, IDYES}) {
            AnswerString(QString::fromLatin1(c.masks));
            user.ExpectBox(QStringLiteral("Permanently remove %1 %2 from zip file ?")
                               .arg(c.removed.size())
                               .arg(c.removed.size() == 1 ? "entry" : "entries")
                               .toStdString(),
                           answer);
            window->Bywildcard1Click();
            if (answer == IDYES)
                for (const QString& gone : c.removed) left.removeAll(gone);
            EXPECT_EQ(Names("w.zip"), left);
        }
    }
    EXPECT_EQ(prompts.first(), "Select mask : (*.TXT;*.ME;...)");
    EXPECT_EQ(initial.first(), "");
    // Nothing matches: the box, and the archive stays as it was.
    AnswerString(QStringLiteral("*.doc"));
    user.ExpectBox("No files found !");
    window->Bywildcard1Click();
    EXPECT_EQ(Names("w.zip"), left);
    UnzipTestPasses("w.zip");
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
}

TEST_F(ArchiveCommands, RemoveAllLeavesAnEmptyArchive) {
    ASSERT_TRUE(Open("a.zip"));
    user.ExpectBox("Remove All files from ZIP ?", IDNO);
    window->RemoveAll2Click();
    EXPECT_EQ(Names("a.zip").size(), 8);
    user.ExpectBox("Remove All files from ZIP ?", IDYES);
    window->RemoveAll2Click();
    // The directory entries are gone as well, unlike after removing a branch. An empty list also
    // means zipfile could still open the archive, as Run fails on any other exit code.
    EXPECT_TRUE(Names("a.zip").isEmpty());
    EXPECT_EQ(window->ZipTree()->ItemCount(), 0);
    EXPECT_EQ(window->Engine()->Count(), 0);
}

// ---- directories

TEST_F(ArchiveCommands, MakeDirectoryCreatesItBelowTheCurrentDirectoryAndListsIt) {
    ASSERT_TRUE(Open("a.zip"));
    SelectOnDisk(Path("out"));
    // Host folders take long names.
    AnswerString(QStringLiteral("a long folder name"));
    window->MakeDirectory1Click();
    EXPECT_TRUE(QFileInfo(Path("out/a long folder name")).isDir());
    EXPECT_EQ(prompts.last(), "Directory to create :");
    EXPECT_TRUE(DiskItems().contains("a long folder name"));

    // The first name exists by now; the other two contain a separator and so are no plain folder
    // names.
    for (const char* bad : {"a long folder name", "../escape", "x/y"}) {
        SCOPED_TRACE(bad);
        AnswerString(QString::fromLatin1(bad));
        user.ExpectBox("Enable to create directory !");
        window->MakeDirectory1Click();
    }
    // "../escape" below out would have landed here, in the scratch folder itself.
    EXPECT_FALSE(QFileInfo::exists(Path("escape")));
}

TEST_F(ArchiveCommands, RemoveDirectoryDeletesEverythingBelowIt) {
    ASSERT_TRUE(Open("a.zip"));
    WriteFile("gone/a.txt", "a");
    // A hidden file must be deleted too, or the directory would not be empty and could not be
    // removed.
    WriteFile("gone/.hidden", "h");
    WriteFile("gone/sub/b.txt", "b");
    WriteFile("keep/k.txt", "k");
    // Makes gone/link point to keep, a directory outside the one being removed.
    QFile::link(Path("keep"), Path("gone/link"));
    SelectOnDisk(Path("gone"));
    user.ExpectBox(("Remove directory :\r\n\r\n\"" + Path("gone") + "\" ?").toStdString(), IDNO);
    window->RemoveDirectory1Click();
    EXPECT_TRUE(QFileInfo::exists(Path("gone/a.txt")));
    user.ExpectBox("", IDYES);
    window->RemoveDirectory1Click();
    EXPECT_FALSE(QFileInfo::exists(Path("gone")));
    // A link inside went as a link: what it pointed to is untouched.
    EXPECT_EQ(Read("keep/k.txt"), "k");
    // The selection moves up to the parent of the removed directory.
    EXPECT_EQ(window->DirTree()->SelectedDirectory(), dir.path());
    EXPECT_FALSE(window->IsBusy());

    // A drive is no directory to remove: nothing below it is touched.
    window->DirTree()->setCurrentItem(window->DirTree()->topLevelItem(0));
    user.ExpectBox("", IDYES);
    user.ExpectBox("Could not remove Dir :/");
    window->RemoveDirectory1Click();
    EXPECT_EQ(Read("keep/k.txt"), "k");
}

// The same commands on a diskette drive: 8.3 names, the FAT12 volume's own directories.
TEST_F(ArchiveCommands, DirectoriesOnADisketteDrive) {
    const QString image = Path("disk.img");
    // Creates a formatted 1.44 MB image file that serves as the diskette.
    Run("mkfs.fat", {"-C", image, "1440"});
    // "::" is the mtools name for the root of the image given with -i. SUB gets a file of its own
    // below, so removing OLD has to go down a level.
    Run("mmd", {"-i", image, "::OLD", "::OLD/SUB"});
    WriteFile("f.txt", "on the diskette");
    Run("mcopy", {"-i", image, Path("f.txt"), "::OLD/F.TXT"});
    Run("mcopy", {"-i", image, Path("f.txt"), "::OLD/SUB/G.TXT"});
    auto drives = std::make_shared<platform::DisketteProvider>();
    drives->AddDrive('A', *platform::fat12::DriveMapping::parse(image.toStdString(), nullptr));
    // The drives are shared by the whole process: installed before the archive window opens, and
    // taken out at the end of the test.
    platform::InstallDiskettes(drives);
    ASSERT_TRUE(Open("a.zip"));
    window->DirTree()->OpenPath("a:");
    ASSERT_EQ(window->DirTree()->SelectedDirectory(), "a:");

    WhenShown<TGetStringFrm>([](TGetStringFrm& d) {
        // Eight characters, the base name of an 8.3 name; on a host folder a longer name was
        // accepted.
        EXPECT_EQ(d.Edit1->maxLength(), 8);
        d.Edit1->setText(QStringLiteral("NEWDIR"));
        d.Button1->click();
    });
    window->MakeDirectory1Click();
    EXPECT_TRUE(platform::FileExists("a:\\NEWDIR"));
    // mdir reads the image file directly, so the directory must really have been written to it.
    EXPECT_TRUE(Run("mdir", {"-b", "-i", image, "::"}).contains("NEWDIR"));

    window->DirTree()->OpenPath("a:\\OLD");
    ASSERT_EQ(window->DirTree()->SelectedDirectory(), "a:\\OLD");
    user.ExpectBox("Remove directory :\r\n\r\n\"a:\\OLD\" ?", IDYES);
    window->RemoveDirectory1Click();
    EXPECT_FALSE(platform::FileExists("a:\\OLD"));
    int code = -1;
    // -n checks without repairing, so leftovers of the removed tree would give a code other than
    // 0. The code is passed in for the check below to judge.
    Run("fsck.fat", {"-n", image}, &code);
    EXPECT_EQ(code, 0);
    platform::InstallDiskettes(nullptr);
}

// A new archive on a diskette drive may be spanned: the set is written over the drive's diskettes.
TEST_F(ArchiveCommands, ANewArchiveOnADisketteIsWrittenAsASet) {
    const QString image = Path("set.img");
    Run("mkfs.fat", {"-C", image, "1440"});
    auto drives = std::make_shared<platform::DisketteProvider>();
    drives->AddDrive('A', *platform::fat12::DriveMapping::parse(image.toStdString(), nullptr));
    platform::InstallDiskettes(drives);
    EXPECT_TRUE(ArchiveOnDiskette("a:\\SET.ZIP"));
    EXPECT_FALSE(ArchiveOnDiskette("b:\\SET.ZIP"));  // no such drive
    // The true asks for a new archive; no SET.ZIP exists on the diskette yet.
    window = form.OpenArchiveWindow("A:\\SET.ZIP", true);
    ASSERT_NE(window, nullptr);
    SelectOnDisk(Path("src"), "readme.txt");
    WhenShown<TFileCopyFrm>([](TFileCopyFrm& d) {
        ASSERT_TRUE(d.CtrlSpan->isEnabled());
        // Must come before the next line, as choosing to span switches formatting on.
        d.CtrlSpan->click();
        d.CtrlFormat->setChecked(false);  // the image is formatted already
        d.CtrlFullPath->setChecked(false);
        d.OkButton->click();
    });
    // One request for a diskette is expected and confirmed; the small file needs no second one.
    user.ExpectDiskette(true);
    window->Add3Click();
    EXPECT_EQ(user.Diskettes().size(), 1u);
    // Copied to the host because python3 and unzip cannot look inside the image.
    Run("mcopy", {"-i", image, "::SET.ZIP", Path("copy.zip")});
    EXPECT_EQ(Names("copy.zip"), QStringList{"readme.txt"});
    UnzipTestPasses("copy.zip");
    platform::InstallDiskettes(nullptr);
}

// ---- drag out

TEST_F(ArchiveCommands, DraggedEntriesAreOfferedAsFilesOfAPrivateFolder) {
    ASSERT_TRUE(Open("a.zip"));
    SelectEntry("src\\docs\\guide.txt");
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> file(window->ArchiveDragData());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->hasUrls());
    EXPECT_TRUE(file->hasFormat("application/x-tarvo-tree"));
    const QList<QUrl> urls = file->urls();
    ASSERT_EQ(urls.size(), 1);
    // The file already exists at this point: entries are extracted when the drag data is made, not
    // when it is dropped.
    const QString extracted = urls[0].toLocalFile();
    EXPECT_EQ(QFileInfo(extracted).fileName(), "guide.txt");
    QFile f(extracted);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Read("src/docs/guide.txt"));
    const QString folder = QFileInfo(extracted).path();
    // The group and others may not list the folder, and others may not enter it either.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    // A URI list has one percent-encoded URL per line, each ended by CR LF.
    EXPECT_EQ(file->data("text/uri-list"), urls[0].toEncoded() + "\r\n");

    // A directory comes as its folder; the previous drag's folder is gone.
    SelectEntry("src\\docs");
    std::unique_ptr<QMimeData> tree(window->ArchiveDragData());
    const QList<QUrl> dirs = tree->urls();
    ASSERT_EQ(dirs.size(), 1);
    EXPECT_EQ(QFileInfo(dirs[0].toLocalFile()).fileName(), "docs");
    QFile deep(dirs[0].toLocalFile() + "/sub/deep.txt");
    ASSERT_TRUE(deep.open(QIODevice::ReadOnly));
    EXPECT_EQ(deep.readAll(), "deep\n");
    // The first drag's data object is still alive here, so the folder's life depends on the next
    // drag and not on that object.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Closing the window takes the last folder along.
    const QString last = QFileInfo(dirs[0].toLocalFile()).path();
    // Deletes the widget that holds the archive window, and Qt deletes the child along with it.
    // `window` points to nothing valid from here on.
    delete window->parentWidget();
    EXPECT_FALSE(QFileInfo::exists(last));
}

}  // namespace
