// The diskette formatter dialog over the drives of a [Drives] section: the
// sizes a drive offers, quick and full formats of image files checked with
// fsck.fat and mtools, cancelling between tracks, and the two ways the program
// opens it (the frame's Format Diskette and the spanning prompt's hook).
#include "TFormatDisk.h"
#include "TMainForm.h"
#include "TQueltGauge.h"

#include "format/diskette.h"
#include "peer_process.h"
#include "platform/diskette_drives.h"
#include "platform/prompts.h"
#include "platform/scripted_responder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "DisketteSettingsFixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

std::string Peer(const std::vector<std::string>& argv) { return testing_support::runPeer(argv).output; }

// Acts on the formatter once it is up: it lets events run while it reads the
// diskette, before it is shown, so a zero timer alone could come too early.
void WhenFormatterShown(std::function<void(TFormatDisk&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<TFormatDisk*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start();
}

class Formatter : public DisketteSettingsFixture {
protected:
    void TearDown() override {
        platform::SetFormatterHook(nullptr);
        DisketteSettingsFixture::TearDown();
    }
    // The [Drives] lines, installed the program's way.
    void Drives(const std::string& lines) {
        std::ofstream(File("tarvo.ini")) << "[Drives]\n" << lines;
        std::vector<std::string> errors;
        platform::InstallDisketteDrivesFrom(File("tarvo.ini"), &errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    void Blank(const std::string& name, std::size_t bytes) {
        std::ofstream(File(name), std::ios::binary) << std::string(bytes, '\0');
    }
    qint64 SizeOf(const std::string& name) const { return QFile(QString::fromStdString(File(name))).size(); }
    void ExpectClean(const std::string& name) {
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(File(name), &report)) << report;
    }

    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

TEST_F(Formatter, WithoutADriveItSaysHowToMapOne) {
    TFormatDisk dialog;
    EXPECT_EQ(dialog.windowTitle(), "Format Diskette");
    EXPECT_EQ(dialog.drives->count(), 0);
    EXPECT_FALSE(dialog.CtrlFormat->isEnabled());
    EXPECT_TRUE(dialog.CtrlExit->isEnabled());
    EXPECT_EQ(dialog.Status->text(), TFormatDisk::NoDriveText(QString::fromStdString(File("tarvo.ini"))));
    EXPECT_TRUE(dialog.Status->text().contains("[Drives]"));
}

TEST_F(Formatter, EachDriveOffersTheSizesItCanTake) {
    struct Case {
        std::size_t bytes;
        QStringList sizes;
        unsigned selected;
    };
    const Case cases[] = {
        {368640, {"360  Kb"}, 360},
        {737280, {"720  Kb"}, 720},
        {1228800, {"360  Kb", "1.22 Mb"}, 122},
        {1474560, {"720  Kb", "1.44 Mb"}, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Blank("a.img", c.bytes);
        Drives("A=" + File("a.img") + "\n");
        TFormatDisk dialog;
        EXPECT_EQ(Items(dialog.drives), QStringList{"A:"});  // one drive, one line
        EXPECT_EQ(Items(dialog.CtrlSizes), c.sizes);
        EXPECT_EQ(dialog.CtrlSizes->currentIndex(), c.sizes.size() - 1);
        EXPECT_EQ(dialog.SizeCode(), c.selected);
        // A blank diskette holds no file system: only the full format is offered.
        EXPECT_FALSE(dialog.CtrlQuick->isEnabled());
        EXPECT_TRUE(dialog.CtrlFull->isChecked());
    }
}

TEST_F(Formatter, FullFormatOfANewImageHasTheChosenSize) {
    // Image 1 of a set on a 1.44 MB drive does not exist yet; a 720 KB format makes it 720 KB.
    Drives("B=" + File("set%03d.img") + "\n");
    TFormatDisk dialog;
    ASSERT_EQ(Items(dialog.drives), QStringList{"B:"});
    ASSERT_TRUE(dialog.SelectDrive('b'));
    dialog.CtrlSizes->setCurrentIndex(0);
    EXPECT_EQ(dialog.SizeCode(), 720u);
    dialog.Disk()->SetVolumeLabel("HOLIDAY");
    dialog.show();
    dialog.CtrlFormat->click();
    EXPECT_TRUE(dialog.Formatted());
    EXPECT_FALSE(dialog.isVisible());  // a format that worked closes the dialog
    EXPECT_EQ(SizeOf("set001.img"), 737280);
    ExpectClean("set001.img");
    EXPECT_NE(Peer({"mlabel", "-i", File("set001.img"), "-s", "::"}).find("HOLIDAY"), std::string::npos);
    EXPECT_NE(Peer({"minfo", "-i", File("set001.img"), "::"}).find("sectors per track: 9"), std::string::npos);
    EXPECT_EQ(dialog.QueltGauge1->Progress(), 0);
}

TEST_F(Formatter, QuickFormatEmptiesAFormattedDiskette) {
    Blank("a.img", 1474560);
    ASSERT_EQ(testing_support::runPeer({"mkfs.fat", "-C", "-F", "12", "-n", "OLD", File("b.img"), "1440"}).exitCode, 0);
    ASSERT_EQ(std::rename(File("b.img").c_str(), File("a.img").c_str()), 0);
    std::ofstream(File("note.txt")) << "on the diskette\n";
    ASSERT_EQ(testing_support::runPeer({"mcopy", "-i", File("a.img"), File("note.txt"), "::NOTE.TXT"}).exitCode, 0);
    Drives("A=" + File("a.img") + "\n");
    {
        TFormatDisk dialog;
        EXPECT_TRUE(dialog.CtrlQuick->isEnabled());
        EXPECT_TRUE(dialog.CtrlQuick->isChecked());
        // The other size cannot be quick-formatted over this file system.
        dialog.CtrlSizes->setCurrentIndex(0);
        user.ExpectBox("Unable quick format, different sizes !");
        user.ExpectBox("Could not format Drive !");
        dialog.CtrlFormat->click();
        EXPECT_FALSE(dialog.Formatted());
        EXPECT_TRUE(dialog.CtrlFormat->isEnabled());
        EXPECT_EQ(dialog.CtrlExit->text(), "&Exit");
        ASSERT_EQ(user.Boxes().size(), 2u);
        EXPECT_EQ(user.Boxes()[1].caption, "QueltFormat Ver 1.0");
        EXPECT_EQ(user.Boxes()[1].icon, MB_ICONERROR);

        // NOTE.TXT goes only once the user said so; No keeps it and the dialog.
        dialog.CtrlSizes->setCurrentIndex(1);
        const std::string question =
            "The diskette in drive A: labelled \"OLD\" holds files : NOTE.TXT\r\n\r\nFormat it and erase them ?";
        user.ExpectBox(question, IDNO);
        dialog.CtrlFormat->click();
        EXPECT_FALSE(dialog.Formatted());
        ASSERT_EQ(user.Boxes().size(), 3u);
        EXPECT_EQ(user.Boxes()[2].buttons, MB_YESNO);
        EXPECT_EQ(Peer({"mdir", "-i", File("a.img"), "-b", "::"}), "::/NOTE.TXT\n");
        user.ExpectBox(question, IDYES);
        dialog.CtrlFormat->click();
        EXPECT_TRUE(dialog.Formatted());
    }
    ExpectClean("a.img");
    EXPECT_EQ(Peer({"mdir", "-i", File("a.img"), "-b", "::"}), "");
}

TEST_F(Formatter, CancelStopsAFullFormatBetweenTracks) {
    Blank("a.img", 1474560);
    Drives("A=" + File("a.img") + "\n");
    TFormatDisk dialog;
    dialog.show();
    // Pressed while the format reports its tracks: the exit button is the cancel button then.
    QString pressedAt;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (pressedAt.isEmpty() && dialog.Formatting() && dialog.Status->text().startsWith("Format : Track : 3")) {
            EXPECT_EQ(dialog.CtrlExit->text(), "&Cancel");
            EXPECT_FALSE(dialog.CtrlFormat->isEnabled());
            EXPECT_FALSE(dialog.drives->isEnabled());
            pressedAt = dialog.Status->text();
            dialog.CtrlExit->click();
            EXPECT_FALSE(dialog.CtrlExit->isEnabled());
        }
    });
    press.start();
    dialog.CtrlFormat->click();
    press.stop();
    EXPECT_FALSE(pressedAt.isEmpty());
    EXPECT_FALSE(dialog.Formatted());
    EXPECT_TRUE(dialog.isVisible());  // no message: the user stopped it
    EXPECT_EQ(dialog.CtrlExit->text(), "&Exit");
    EXPECT_TRUE(dialog.CtrlExit->isEnabled());
    // Track 3 was never reached by the format: its sectors are as they were.
    const QByteArray image = [&] {
        QFile f(QString::fromStdString(File("a.img")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(static_cast<unsigned char>(image.at(0)), 0xF6);                   // track 0 formatted
    EXPECT_EQ(static_cast<unsigned char>(image.at(5 * 2 * 18 * 512)), 0x00);   // cylinder 5 not
    dialog.CtrlExit->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Formatter, TheFrameAndTheSpanningPromptOpenTheDialog) {
    Blank("a.img", 737280);
    Drives("A=" + File("a.img") + "\n");
    TMainForm form;
    WhenFormatterShown([](TFormatDisk& dialog) { dialog.CtrlExit->click(); });
    form.FormatDiskette1Click();

    // The spanning code asks for the drive it writes to, with the diskette's label.
    InstallQtFormatter();
    WhenFormatterShown([](TFormatDisk& dialog) {
        EXPECT_EQ(dialog.drives->currentText(), "A:");
        // Which diskette of the set this is shows before the format starts.
        EXPECT_EQ(dialog.Status->text(), "Volume label : PKBACK# 001");
        dialog.CtrlFormat->click();
    });
    EXPECT_TRUE(platform::RunFormatter('A', "PKBACK# 001"));
    ExpectClean("a.img");
    EXPECT_NE(Peer({"mlabel", "-i", File("a.img"), "-s", "::"}).find("PKBACK# 001"), std::string::npos);
    // A drive that is not configured gets no dialog.
    EXPECT_FALSE(platform::RunFormatter('B', "PKBACK# 002"));
}

}  // namespace
