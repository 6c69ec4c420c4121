// Archives on a configured diskette drive in the desktop program: their names
// stay diskette names wherever they come in (the Open and New dialogs, drops,
// the directory tree's double click) and reach the real engine on the image;
// an entry extracted onto the diskette is written there.
#include "ArchiveFileDialog.h"
#include "ArchiveNames.h"
#include "RealEngine.h"
#include "TAddDialog.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"

#include "peer_process.h"
#include "platform/diskette_drives.h"
#include "platform/scripted_responder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "DisketteSettingsFixture.h"
#include "WaitFor.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

void Peer(const std::vector<std::string>& argv) {
    const auto result = testing_support::runPeer(argv);
    ASSERT_EQ(result.exitCode, 0) << argv.front() << ": " << result.output;
}

class DisketteNames : public DisketteSettingsFixture {
protected:
    void SetUp() override {
        DisketteSettingsFixture::SetUp();
        InstallZipFileEngine();
        // The diskette in a: holds SPAN.ZIP (two entries), made by zip and mtools.
        image = File("disk.img");
        std::ofstream(File("alpha.txt")) << "alpha\n";
        std::ofstream(File("beta.txt")) << "beta\n";
        Peer({"zip", "-q", "-j", File("span.zip"), File("alpha.txt"), File("beta.txt")});
        Peer({"mkfs.fat", "-C", image, "1440"});
        Peer({"mcopy", "-i", image, File("span.zip"), "::SPAN.ZIP"});
        std::ofstream(File("tarvo.ini")) << "[Tarvo10]\nMultiTask=1\n[Drives]\nA=" << image << "\n";
        std::vector<std::string> errors;
        platform::InstallDisketteDrivesFrom(File("tarvo.ini"), &errors);
        ASSERT_TRUE(errors.empty());
        // A name taken for a host path would land in the working folder.
        saved = QDir::currentPath();
        QDir::setCurrent(scratch.path());
        Settings().DefOpenDir = scratch.path().toStdString();
    }
    void TearDown() override {
        Settings() = TarvoSettings{};
        QDir::setCurrent(saved);
        EngineFactory() = nullptr;
        DisketteSettingsFixture::TearDown();
    }
    // Types `text` into the next archive dialog and confirms it; one that stays
    // up (it refused the name) is closed, and counts.
    void TypeIntoDialog(const QString& text) {
        QTimer::singleShot(0, [this, text] {
            auto* dialog = qobject_cast<ArchiveFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
            // A refusal shows a box of its own (from inside accept) and keeps the dialog up.
            QTimer::singleShot(20, [this, dialog = QPointer<QDialog>(dialog)] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++refused;
                    box->done(QMessageBox::Ok);
                }
                if (dialog) QTimer::singleShot(0, dialog, &QDialog::reject);
            });
            dialog->accept();
        });
    }
    QStringList HostFilesHere() const {
        return QDir(scratch.path()).entryList(QStringList{QStringLiteral("*:*")}, QDir::AllEntries);
    }
    static QStringList EntryTitles(const TMDIChild& window) {
        QStringList titles;
        for (int i = 1; i <= window.ZipTree()->ItemCount(); ++i) titles << window.ZipTree()->ItemText(i);
        return titles;
    }

    std::string image;
    QString saved;
    int refused = 0;
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

TEST_F(DisketteNames, ANameOnAConfiguredDriveStaysADisketteName) {
    const QString work = QStringLiteral("/home/u/work");
    const struct {
        const char* given;
        QString expected;
    } cases[] = {
        {"a:SPAN.ZIP", "A:\\SPAN.ZIP"},
        {"A:\\SPAN.ZIP", "A:\\SPAN.ZIP"},
        {"a:/dir/span.zip", "A:\\DIR\\SPAN.ZIP"},
        // No diskette holds it: the engine says so, no host file is made of it.
        {"a:longer-name.zip", "a:longer-name.zip"},
        // b: is no drive here: a host file of that name, in the folder given.
        {"b:SPAN.ZIP", work + "/b:SPAN.ZIP"},
        {"sub/../x.zip", work + "/x.zip"},
        {"/abs/x.zip", "/abs/x.zip"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchiveNameOf(QString::fromLatin1(c.given), work), c.expected) << c.given;
}

TEST_F(DisketteNames, ADroppedNameIsALocalFileOrADisketteName) {
    EXPECT_EQ(DroppedArchiveName(QUrl::fromLocalFile("/home/u/a b.zip")), "/home/u/a b.zip");
    EXPECT_EQ(DroppedArchiveName(QUrl(QStringLiteral("a:SPAN.ZIP"))), "A:\\SPAN.ZIP");
    EXPECT_EQ(DroppedArchiveName(QUrl(QStringLiteral("A:\\DIR\\SPAN.ZIP"))), "A:\\DIR\\SPAN.ZIP");
    EXPECT_EQ(DroppedArchiveName(QUrl(QStringLiteral("b:SPAN.ZIP"))), "");
    EXPECT_EQ(DroppedArchiveName(QUrl(QStringLiteral("https://example.org/x.zip"))), "");
}

TEST_F(DisketteNames, OpenTakesTheArchiveOnTheDiskette) {
    TMainForm form;
    form.show();
    for (const QString& typed : {QStringLiteral("a:SPAN.ZIP"), QStringLiteral("A:\\span")}) {
        TypeIntoDialog(typed);
        form.FileOpenItemClick();
        ASSERT_EQ(refused, 0) << typed.toStdString();
        ASSERT_EQ(form.ArchiveWindows().size(), 1) << typed.toStdString();
        TMDIChild* window = form.ArchiveWindows().first();
        EXPECT_EQ(window->ArchivePath(), "A:\\SPAN.ZIP");
        EXPECT_EQ(EntryTitles(*window), (QStringList{"alpha.txt", "beta.txt"}));
        window->parentWidget()->close();
        ASSERT_TRUE(WaitFor([&] { return form.ArchiveWindows().isEmpty(); }));
    }
    EXPECT_EQ(HostFilesHere(), QStringList{});
    // A name the diskette does not hold: perhaps the wrong diskette, as the box says; no new archive.
    user.ExpectBox("Invalid zip, \"EndOfZip Marker\" not found !");
    user.ExpectBox("Invalid Zip file !\r\n\r\nIf this disk is part of a backup set,\r\n"
                   "please insert last disk of backup set.");
    TypeIntoDialog(QStringLiteral("a:MISSING.ZIP"));
    form.FileOpenItemClick();
    EXPECT_TRUE(form.ArchiveWindows().isEmpty());
}

TEST_F(DisketteNames, NewCreatesTheArchiveOnTheDisketteAndOffersSpanning) {
    TMainForm form;
    form.show();
    TypeIntoDialog(QStringLiteral("a:NEW"));
    form.N1New1Click();
    ASSERT_EQ(form.ArchiveWindows().size(), 1);
    TMDIChild* window = form.ArchiveWindows().first();
    EXPECT_EQ(window->ArchivePath(), "A:\\NEW.ZIP");
    EXPECT_EQ(window->windowTitle(), "A:\\NEW.ZIP");
    // The empty archive is on the diskette, nothing of it on the host.
    const auto listed = testing_support::runPeer({"mdir", "-b", "-i", image, "::"});
    EXPECT_NE(listed.output.find("NEW.ZIP"), std::string::npos) << listed.output;
    EXPECT_EQ(HostFilesHere(), QStringList{});
    EXPECT_TRUE(ArchiveOnDiskette(window->ArchivePath()));
}

TEST_F(DisketteNames, ADoubleClickOnTheDiskettesArchiveOpensIt) {
    Peer({"mcopy", "-i", image, File("alpha.txt"), "::NOTE.TXT"});
    TMainForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    TMDIChild* host = form.OpenArchiveWindow(QString::fromStdString(File("span.zip")), false);
    ASSERT_NE(host, nullptr);
    TdirOutline* tree = host->DirTree();
    // A file that is no archive: no outside program can read it in the image, nothing happens.
    tree->OpenPath(QStringLiteral("a:\\NOTE.TXT"));
    ASSERT_EQ(tree->GetItemFullPath(tree->SelectedItem()), "a:\\NOTE.TXT");
    host->CtrldirsDblClick();
    EXPECT_EQ(form.ArchiveWindows().size(), 1);

    tree->OpenPath(QStringLiteral("a:\\SPAN.ZIP"));
    ASSERT_EQ(tree->GetItemFullPath(tree->SelectedItem()), "a:\\SPAN.ZIP");
    host->CtrldirsDblClick();
    ASSERT_TRUE(WaitFor([&] { return form.ArchiveWindows().size() == 2; }));
    TMDIChild* opened = form.ArchiveWindows().last();
    EXPECT_EQ(opened->ArchivePath(), "A:\\SPAN.ZIP");
    EXPECT_EQ(EntryTitles(*opened), (QStringList{"alpha.txt", "beta.txt"}));
    // The keys go to the window opened, not to the one whose tree was clicked.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_TRUE(opened->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget()->metaObject()->className();
}

// An entry dropped on a: in the directory tree (the drop selects a: and
// extracts the archive tree's selection there) is written onto the diskette.
TEST_F(DisketteNames, AnEntryExtractedOntoTheDisketteLandsThereIn83Form) {
    std::ofstream(File("copyright")) << "the copyright\n";
    Peer({"zip", "-q", "-j", File("host.zip"), File("copyright")});
    TMainForm form;
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(QString::fromStdString(File("host.zip")), false);
    ASSERT_NE(window, nullptr);
    window->DirTree()->OpenPath(QStringLiteral("a:"));
    ASSERT_EQ(window->DirTree()->SelectedDirectory(), "a:");
    window->ZipTree()->SetSelectedItem(1);
    user.ExpectBox("Extract : \"copyright\"\r\n\r\nTO : \"a:\"", IDYES);
    window->Extract2Click();
    const auto typed = testing_support::runPeer({"mtype", "-i", image, "::COPYRIGH"});
    EXPECT_EQ(typed.exitCode, 0) << typed.output;
    EXPECT_EQ(typed.output, "the copyright\n");
    // The tree shows the diskette's new file.
    TdirOutline* tree = window->DirTree();
    QStringList shown;
    for (int i = 1; i <= tree->ItemCount(); ++i) shown << tree->GetItemFullPath(i);
    EXPECT_TRUE(shown.contains("a:\\COPYRIGH")) << shown.join(' ').toStdString();
    EXPECT_EQ(HostFilesHere(), QStringList{});
}

}  // namespace
