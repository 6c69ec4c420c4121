// The INI file behind the settings record: defaults, reading rules, check marks
// and what each Configuration command writes.
#include "IniSettings.h"
#include "TMainForm.h"
#include "WindowPlacement.h"
#include "TarvoSettings.h"
#include "platform/inifile.h"
#include "platform/scripted_responder.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the settings record against a real INI file in a temporary directory. A test usually
// writes INI text, loads it by building a TMainForm or calling LoadSettings, and looks at
// Settings() and the menu's check marks. It then triggers a command or calls SaveSettings and
// reads the file back. The text must be in place before the form is built, because the form reads
// it on construction. Settings() and SettingsStorage() outlive a test, so the fixture resets both.
// Destroying a form writes its placement, which makes the form's scope part of what some tests
// check.
class IniSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("tarvo.ini").toStdString();
        // Must be set before InstallIniSettings below: IniFileLocation takes the path from this
        // variable, and that keeps the tests on the temporary file.
        qputenv("TARVO_INI", QByteArray::fromStdString(ini));
        Settings() = TarvoSettings{};
        InstallIniSettings(platform::IniFileLocation(platform::ProgramPath()));
    }
    void TearDown() override {
        qunsetenv("TARVO_INI");
        SettingsStorage() = {};
        Settings() = TarvoSettings{};
    }
    // WriteOnly truncates, so the text replaces the whole file, including anything an earlier form
    // saved. The QFile closes on return, so the text is on disk before the next load.
    void Write(const char* text) {
        QFile f(QString::fromStdString(ini));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The fallback text tells a key that is absent from one that is present but empty, which a
    // plain "" could not.
    std::string Value(const char* key) const {
        return platform::GetPrivateProfileString("Tarvo10", key, "<missing>", ini);
    }
    QAction* Item(TMainForm& form, const char* name) {
        auto* a = form.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    QTemporaryDir dir;
    std::string ini;
    // Whatever the responder reports through this callback fails the running test, so a test has
    // to announce its message boxes with ExpectBox beforehand.
    platform::ScriptedResponder user{[](const std::string& what) { ADD_FAILURE() << what; }};
};

TEST_F(IniSettingsTest, TheLocationRuleFindsTheFileOfTheEnvironment) { EXPECT_EQ(IniPath(), ini); }

TEST_F(IniSettingsTest, WithoutAFileEveryDefaultHolds) {
    {
        // The inner block ends the form's life before the file is read below; the placement is
        // written by its destructor.
        TMainForm form;
        const TarvoSettings& s = Settings();
        EXPECT_EQ(s.TestAfter, 1);
        EXPECT_EQ(s.Extract_Overwrite, 2);
        EXPECT_EQ(s.Compression, 9);
        EXPECT_EQ(s.MultiTask, 2);
        EXPECT_EQ(s.FontName, "System");
        EXPECT_EQ(s.FontSize, 10);
        EXPECT_TRUE(s.storepath);
        EXPECT_FALSE(s.recursedir);
        EXPECT_EQ(QRect(s.MainX, s.MainY, s.MainWidth, s.MainHeight), QRect(0, 0, 640, 480));
        // That default placement is a first start's: centred on the screen.
        EXPECT_EQ(QRect(form.pos(), form.size()), PlaceMainWindow(QRect(0, 0, 640, 480), form.screen()->availableGeometry()));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(ini)));  // reading writes nothing
    }
    // Destroying the frame writes the placement, and only the placement.
    EXPECT_EQ(Value("MainWidth"), "640");
    EXPECT_EQ(Value("MdiWidth"), "594");
    EXPECT_EQ(Value("Section0"), "270");
    EXPECT_EQ(Value("MdiState"), "0");
    EXPECT_EQ(Value("Compression"), "<missing>");
}

struct ReadCase {
    const char* text;
    // nullopt means the text is refused, which is different from a parsed 0; the settings reader
    // then keeps the default.
    std::optional<int32_t> value;
};

class IniIntegers : public testing::TestWithParam<ReadCase> {};

TEST_P(IniIntegers, Parse) { EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().value) << GetParam().text; }

// The whole text must be a number, though blanks around it are allowed: "12abc" is refused, " 12 "
// is 12. Hex keeps its 32 bits and reads them as signed, so 0xFFFFFFFF is -1, while 4294967296
// (2^32) needs a 33rd bit and is refused.
INSTANTIATE_TEST_SUITE_P(Rules, IniIntegers,
                         testing::Values(ReadCase{"6", 6}, ReadCase{"0x6", 6}, ReadCase{"0X1f", 31}, ReadCase{"-3", -3},
                                         ReadCase{" 12 ", 12}, ReadCase{"", std::nullopt},
                                         ReadCase{"abc", std::nullopt}, ReadCase{"12abc", std::nullopt},
                                         ReadCase{"0x", std::nullopt}, ReadCase{"0xZZ", std::nullopt},
                                         ReadCase{"0x0x5", std::nullopt}, ReadCase{"0xFFFFFFFF", -1},
                                         ReadCase{"4294967296", std::nullopt}));

TEST_F(IniSettingsTest, ValuesAreReadByTheirRulesAndCutToTheirWidth) {
    // The section and a key are spelled in another case than the program writes them, so this also
    // proves that lookup ignores case.
    Write("[other]\nkeep=me\n[TARVO10]\ncompression=0x6\nMultiTask=259\nShowComment=2\nFileInformation=junk\n"
          "FontSize=\nMainX=70000\nrecursedir=256\nDefOpenDir=/tmp/some where\n");
    TMainForm form;
    const TarvoSettings& s = Settings();
    EXPECT_EQ(s.Compression, 6);
    EXPECT_TRUE(Item(form, "High1")->isChecked());
    EXPECT_EQ(s.MultiTask, 3);  // 259 in a byte
    EXPECT_TRUE(Item(form, "High2")->isChecked());
    EXPECT_TRUE(s.ShowComment);
    EXPECT_TRUE(s.FileInformation);  // unparsable: the default
    EXPECT_EQ(s.FontSize, 10);       // empty: the default
    // 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(s.MainX, static_cast<int16_t>(70000));
    EXPECT_FALSE(s.recursedir);  // 256 in a byte is 0
    EXPECT_EQ(s.DefOpenDir, "/tmp/some where");
}

// Only 1 (in a byte) means AES-256: anything else is the traditional cipher,
// as before the setting existed.
TEST_F(IniSettingsTest, TheEncryptionIsReadCheckedAndWritten) {
    // 257 is 0x101; its low byte is 1, so it counts as AES just as 1 does.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"Encryption=1\n", true}, {"Encryption=2\n", false}, {"Encryption=257\n", true}};
    for (const auto& [text, aes] : cases) {
        SCOPED_TRACE(text);
        Write((std::string("[Tarvo10]\n") + text).c_str());
        TMainForm form;
        EXPECT_EQ(Settings().Encryption, aes ? 1 : 0);
        EXPECT_EQ(Item(form, "Aes2561")->isChecked(), aes);
        EXPECT_EQ(Item(form, "Traditional1")->isChecked(), !aes);
    }
    // The file still holds 257 from the last case, so reading back "1" after the trigger shows
    // that the command really wrote the key.
    TMainForm form;
    Item(form, "Aes2561")->trigger();
    EXPECT_EQ(Value("Encryption"), "1");
    EXPECT_FALSE(Item(form, "Traditional1")->isChecked());
    Item(form, "Traditional1")->trigger();
    EXPECT_EQ(Value("Encryption"), "0");
}

TEST_F(IniSettingsTest, LongTextsAreCutTo255Characters) {
    // 301 characters in all; the cut keeps the slash and the first 254 letters.
    const std::string longDir = "/" + std::string(300, 'd');
    Write(("[Tarvo10]\nDefAddDir=" + longDir + "\n").c_str());
    TMainForm form;
    EXPECT_EQ(Settings().DefAddDir, longDir.substr(0, 255));
}

TEST_F(IniSettingsTest, ACommandWritesTheWholeSectionAtOnce) {
    Write("[other]\nkeep=me\n[Tarvo10]\nShowComment=2\nCompression=5\n");
    TMainForm form;
    // Level 5 belongs to none of the four menu entries, so none may be checked until a command
    // picks one.
    for (const char* name : {"LowFast1", "MediumNormal1", "High1", "Extra1"})
        EXPECT_FALSE(Item(form, name)->isChecked()) << name;
    Item(form, "LowFast1")->trigger();
    EXPECT_TRUE(Item(form, "LowFast1")->isChecked());
    for (const char* name : {"MediumNormal1", "High1", "Extra1"}) EXPECT_FALSE(Item(form, name)->isChecked()) << name;
    EXPECT_EQ(Value("Compression"), "1");
    EXPECT_EQ(Value("ShowComment"), "1");  // 2 comes back as 1
    EXPECT_EQ(Value("FontName"), "System");
    EXPECT_EQ(Value("DefAddDir"), "");
    EXPECT_EQ(platform::GetPrivateProfileString("other", "keep", "", ini), "me");

    Item(form, "allways3")->trigger();
    EXPECT_TRUE(Item(form, "allways3")->isChecked());
    EXPECT_FALSE(Item(form, "Never1")->isChecked());
    EXPECT_FALSE(Item(form, "Prompt3")->isChecked());
    EXPECT_EQ(Value("TestAfter"), "2");
}

TEST_F(IniSettingsTest, CancellingTheDirectoryDialogKeepsTheValueButWrites) {
    Write("[Tarvo10]\nDefOpenDir=/tmp\n");
    TMainForm form;
    // Armed before the trigger, because trigger() does not return while the modal dialog is open;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(dialog->windowTitle(), "Choose Directory");
            // 2 is neither QDialog::Accepted (1) nor Rejected (0); the command must take it as a
            // cancel too.
            dialog->done(2);
        }
    });
    Item(form, "DefaultOpenDir1")->trigger();
    EXPECT_EQ(Settings().DefOpenDir, "/tmp");
    EXPECT_EQ(Value("TestAfter"), "1");  // the whole section went out
}

TEST_F(IniSettingsTest, AFailedWriteIsReportedAndTheValueStays) {
    ini = dir.filePath("missing/dir/is/a/file").toStdString();
    QFile blocker(dir.filePath("missing"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the directory should be
    blocker.close();
    // Replaces the path SetUp installed. Building the form still works, since a file that cannot
    // be read just leaves the defaults.
    InstallIniSettings(ini);
    TMainForm form;
    user.ExpectBox("Unable to write the settings file :\r\n" + ini);
    Item(form, "Never1")->trigger();
    // The record changes even though the write failed, so the choice holds for the running
    // program.
    EXPECT_EQ(Settings().TestAfter, 0);
    EXPECT_EQ(user.Boxes().size(), 1u);
    user.Clear();
    // Queued now because the form is destroyed when the body ends and its placement write fails as
    // well; the responder is a fixture member and still alive then.
    user.ExpectBox("");  // the placement on the way out
}

// The external tester: unzip without a key; a value of the file is read and written back.
TEST_F(IniSettingsTest, ExternalTesterDefaultsToUnzipAndIsKept) {
    LoadSettings();
    EXPECT_EQ(Settings().ExternalTester, "unzip");
    Write("[Tarvo10]\nExternalTester=/opt/tools/unzip -v\n");
    LoadSettings();
    EXPECT_EQ(Settings().ExternalTester, "/opt/tools/unzip -v");
    SaveSettings();
    EXPECT_EQ(Value("ExternalTester"), "/opt/tools/unzip -v");
}

// Threads: every core without a key (0); a count is read and written back; a
// value no count can be falls back to every core.
TEST_F(IniSettingsTest, ThreadsDefaultToEveryCoreAndAreKept) {
    LoadSettings();
    EXPECT_EQ(Settings().Threads, 0);
    const struct {
        const char* written;
        // For "-3" the 0 shows a refusal and not a wrap: cut to 16 bits it would be 65533. Saving
        // then replaces the bad text with "0".
        uint16_t read;
    } cases[] = {{"4", 4}, {"1", 1}, {"0", 0}, {"-3", 0}};
    for (const auto& c : cases) {
        Write((std::string("[Tarvo10]\nThreads=") + c.written + "\n").c_str());
        LoadSettings();
        EXPECT_EQ(Settings().Threads, c.read) << c.written;
        SaveSettings();
        EXPECT_EQ(Value("Threads"), std::to_string(c.read)) << c.written;
    }
}

}  // namespace

// The archives opened last: eight at most, the latest first, paths kept whole.
TEST_F(IniSettingsTest, RecentArchivesAreReadAndWrittenInTheirOwnSection) {
    // 316 characters, beyond the 255 at which DefAddDir is cut.
    const std::string longPath = "/archives/" + std::string(300, 'd') + "/a.zip";
    // The empty File3 is skipped and the list closes up, so File4 becomes the third entry. File9
    // lies past the eight slots and is ignored.
    Write(("[Recent]\nFile1=/x/one.zip\nFile2=" + longPath + "\nFile3=\nFile4=/x/four.zip\nFile9=/x/nine.zip\n").c_str());
    LoadSettings();
    EXPECT_EQ(Settings().RecentArchives, (std::vector<std::string>{"/x/one.zip", longPath, "/x/four.zip"}));
    Settings().RecentArchives = {"/y/new.zip"};
    SaveSettings();
    // Slots beyond the shorter list are blanked. Left alone, the old File2 and File4 would return
    // at the next load.
    for (const auto& [key, value] : {std::pair{"File1", "/y/new.zip"}, std::pair{"File2", ""}, std::pair{"File4", ""}})
        EXPECT_EQ(platform::GetPrivateProfileString("Recent", key, "<missing>", ini), value) << key;
    // The file had no main section, so these values are defaults: SaveSettings writes both
    // sections.
    EXPECT_EQ(Value("OpenFolderAfter"), "10");
    EXPECT_EQ(Value("Toolbar"), "1");
}
