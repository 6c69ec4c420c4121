// The diskette drives of the desktop program: installed from the [Drives]
// section of $TARVO_INI, listed by the directory tree from images that
// mkfs.fat and mtools made, and the prompt's "Choose image..." path.
#include "DiskettePrompt.h"
#include "TdirOutline.h"

#include "peer_process.h"
#include "platform/diskette_drives.h"
#include "platform/inifile.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "DisketteSettingsFixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

QStringList TopLevelTexts(const QTreeWidget& tree) {
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
    return texts;
}

void Peer(const std::vector<std::string>& argv) {
    const auto result = testing_support::runPeer(argv);
    ASSERT_EQ(result.exitCode, 0) << argv.front() << ": " << result.output;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::optional<std::string> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drives a settings file maps, installed the program's way.
class DisketteDrives : public DisketteSettingsFixture {
protected:
    // A 1.44 MB FAT12 image holding a file, a hidden file and a directory tree.
    std::string FormattedImage(const std::string& name) {
        const std::string image = File(name);
        const std::string text = File("readme.txt");
        WriteText(text, "diskette text\n");
        Peer({"mkfs.fat", "-C", "-n", "TARVODISK", image, "1440"});
        Peer({"mmd", "-i", image, "::DOS", "::BIN", "::DOS/NLS"});
        Peer({"mcopy", "-i", image, text, "::README.TXT"});
        Peer({"mcopy", "-i", image, text, "::SECRET.DAT"});
        Peer({"mattrib", "-i", image, "+h", "::SECRET.DAT"});
        Peer({"mcopy", "-i", image, text, "::DOS/EDIT.COM"});
        return image;
    }

    std::vector<std::string> Install(const std::string& drives) {
        WriteText(File("tarvo.ini"), "[Tarvo10]\nMultiTask=1\n[Drives]\n" + drives);
        std::vector<std::string> errors;
        platform::InstallDisketteDrivesFrom(platform::IniFileLocation(platform::ProgramPath()), &errors);
        return errors;
    }

};

TEST_F(DisketteDrives, TheTreeListsTheMappedDrivesDirectoriesAndFiles) {
    const std::string image = FormattedImage("disk.img");
    ASSERT_TRUE(Install("A=" + image + "\n").empty());

    TdirOutline tree;
    tree.SetItemSeparator("\\");
    tree.SetShowFiles(true);
    // Only the mapped drive: b: has no medium layer behind it and stays hidden.
    ASSERT_EQ(TopLevelTexts(tree).filter(QStringLiteral(":")), QStringList{"a:"});
    QTreeWidgetItem* a = tree.topLevelItem(tree.topLevelItemCount() - 1);
    EXPECT_EQ(ChildTexts(a), QStringList{".."});

    tree.OpenPath("a:\\DOS");
    // Directories sorted, then the files (hidden ones too), no volume label.
    EXPECT_EQ(ChildTexts(a), (QStringList{"BIN", "DOS", "README.TXT", "SECRET.DAT"}));
    EXPECT_EQ(tree.ScanPath(), "a:\\DOS\\");
    EXPECT_EQ(ChildTexts(tree.currentItem()), (QStringList{"NLS", "EDIT.COM"}));
    EXPECT_EQ(tree.SelectedDirectory(), "a:\\DOS");

    // The directories-only tree of the choose-directory dialog.
    TdirOutline dirsOnly;
    dirsOnly.SetItemSeparator("\\");
    dirsOnly.OpenPath("a:\\DOS");
    EXPECT_EQ(ChildTexts(dirsOnly.currentItem()), QStringList{"NLS"});

    // What changed on the medium shows after a refresh.
    Peer({"mmd", "-i", image, "::DOS/NEW"});
    tree.RefreshSelected();
    EXPECT_EQ(ChildTexts(tree.currentItem()), (QStringList{"NEW", "NLS", "EDIT.COM"}));
}

struct UnreadableMedium {
    const char* name;
    std::function<void(const std::string& image)> make;
};

class UnreadableDrive : public DisketteDrives, public testing::WithParamInterface<UnreadableMedium> {};

TEST_P(UnreadableDrive, ShowsNothingAndStaysCollapsed) {
    const std::string image = File("disk.img");
    GetParam().make(image);
    const std::optional<std::string> before = Contents(image);
    ASSERT_TRUE(Install("A=" + image + "\n").empty());
    TdirOutline tree;
    tree.SetShowFiles(true);
    QTreeWidgetItem* a = tree.topLevelItem(tree.topLevelItemCount() - 1);
    ASSERT_EQ(a->text(0), "a:");
    tree.ToggleDirectory(tree.IndexOf(a));
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(ChildTexts(a), QStringList{".."});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Reading leaves the medium as it was; an empty drive gets no image.
    EXPECT_EQ(Contents(image), before);
}

INSTANTIATE_TEST_SUITE_P(
    Media, UnreadableDrive,
    testing::Values(UnreadableMedium{"Empty", [](const std::string&) {}},
                    UnreadableMedium{"Unformatted",
                                     [](const std::string& image) { WriteText(image, std::string(1474560, '\0')); }},
                    UnreadableMedium{"Truncated", [](const std::string& image) { WriteText(image, "not a diskette"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisketteDrives, AMappingThatCannotBeReadIsReportedAndLeftOut) {
    const auto errors = Install("A=" + File("disk%d%d.img") + "\nB=" + FormattedImage("b.img") + "\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().rfind("A=", 0), 0u);
    TdirOutline tree;
    EXPECT_EQ(TopLevelTexts(tree).filter(QStringLiteral(":")), QStringList{"b:"});
}

// Clicks the prompt's buttons by their texts, one each time the prompt shows.
void ClickInTurn(QStringList buttons) {
    if (buttons.isEmpty()) return;
    QTimer::singleShot(5, [buttons]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return ClickInTurn(buttons);  // between two showings
        const QString text = buttons.takeFirst();
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == text) {
                ClickInTurn(buttons);
                return b->click();
            }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
}

QStringList PromptButtons() {
    QStringList texts;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box)
        for (QAbstractButton* b : box->buttons()) texts << b->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

class ChooseImage : public DisketteDrives {
protected:
    void SetUp() override {
        DisketteDrives::SetUp();
        InstallQtDiskettePrompt();
        previousChooser_ = SetDisketteImageChooser([this](QWidget*, char drive, const QString& start) {
            asked.push_back(drive);
            startDirectories.push_back(start);
            const QString next = choices.empty() ? QString() : choices.front();
            if (!choices.empty()) choices.erase(choices.begin());
            return next;
        });
    }
    void TearDown() override {
        SetDisketteImageChooser(previousChooser_);
        platform::SetDisketteHook(nullptr);
        DisketteDrives::TearDown();
    }
    bool Ask(char drive) {
        return platform::AskDiskette({nullptr, drive, 1, true, "Please insert disk #2", "Dromik Ver 1.2"});
    }
    std::string CurrentImage(char drive) { return platform::InstalledDiskettes()->Drive(drive)->currentPath(); }

    std::vector<QString> choices;
    std::vector<char> asked;
    std::vector<QString> startDirectories;

private:
    DisketteImageChooser previousChooser_;
};

TEST_F(ChooseImage, TheChosenImageGoesIntoTheDrive) {
    ASSERT_TRUE(Install("A=" + File("set%03d.img") + "\n").empty());
    const std::string other = FormattedImage("other.img");
    choices = {QString::fromStdString(other)};
    QStringList buttons;
    QTimer::singleShot(0, [&buttons] { buttons = PromptButtons(); });
    ClickInTurn({"Choose image..."});
    EXPECT_TRUE(Ask('A'));
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Choose image...", "OK"}));
    EXPECT_EQ(asked, std::vector<char>{'A'});
    EXPECT_EQ(startDirectories.front(), scratch.path());
    EXPECT_EQ(CurrentImage('A'), other);

    // The tree now reads the image the user put in.
    TdirOutline tree;
    tree.OpenPath("a:");
    EXPECT_EQ(ChildTexts(tree.currentItem()), (QStringList{"BIN", "DOS"}));
}

TEST_F(ChooseImage, ADismissedChoiceBringsThePromptBackAndCancelKeepsTheDrive) {
    ASSERT_TRUE(Install("A=" + FormattedImage("disk.img") + "\n").empty());
    const std::string before = CurrentImage('A');
    choices = {QString(), QString::fromStdString(File("missing.img"))};
    // Dismissed, then a name that is no file: the prompt comes back each time.
    ClickInTurn({"Choose image...", "Choose image...", "Cancel"});
    EXPECT_FALSE(Ask('A'));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(CurrentImage('A'), before);
}

TEST_F(ChooseImage, ADeviceDriveOffersOnlyOkAndCancel) {
    ASSERT_TRUE(Install("A=/dev/fd0\n").empty());
    for (char drive : {'A', 'B'}) {
        QStringList buttons;
        QTimer::singleShot(0, [&buttons] { buttons = PromptButtons(); });
        ClickInTurn({"OK"});
        EXPECT_TRUE(Ask(drive));
        EXPECT_EQ(buttons, (QStringList{"Cancel", "OK"})) << drive;
    }
    EXPECT_TRUE(asked.empty());
}

}  // namespace
