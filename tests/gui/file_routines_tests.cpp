// Starting programs, looking up associations and editing the path-mask list.
#include "AssociatedProgram.h"
#include "IniSettings.h"
#include "PathMaskEditor.h"
#include "PathMasks.h"
#include "RunProgram.h"
#include "TViewerFrm.h"
#include "TarvoSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FileRoutines : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        InstallIniSettings(dir.filePath("tarvo.ini").toStdString());
        previousHandler = DesktopHandler();
        DesktopHandler() = [this](const QString& type) {
            asked << type;
            return handled.contains(type) ? QStringLiteral("viewer.desktop") : QString();
        };
    }
    void TearDown() override {
        DesktopHandler() = previousHandler;
        SettingsStorage() = {};
    }
    void WriteFile(const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray ReadFile(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QStringList asked, handled;
    DesktopHandlerQuery previousHandler;
};

TEST_F(FileRoutines, RunProgramPassesAWildPathAsOneArgumentAndWaits) {
    const QString wild = dir.filePath("my file 'quoted' \"double\"; rm -rf x $(echo no).txt");
    const QString out = dir.filePath("argv.txt");
    // The child writes each argument on its own line, after a pause.
    const QString script = QStringLiteral(
        "import sys, time\ntime.sleep(0.3)\nopen(sys.argv[1], 'w').write('\\n'.join(sys.argv[2:]))\n");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    ASSERT_TRUE(RunProgram({QStringLiteral("python3"), QStringLiteral("-c"), script, out, wild}, false, true));
    EXPECT_EQ(ReadFile("argv.txt"), wild.toUtf8());  // there before RunProgram returned
    EXPECT_GE(ticks, 5);                              // the event loop ran while waiting
}

TEST_F(FileRoutines, RunProgramWithoutWaitReturnsAtOnce) {
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(RunProgram({QStringLiteral("sleep"), QStringLiteral("2")}, true, false));
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(FileRoutines, AProgramThatCannotStartIsAFailure) {
    EXPECT_FALSE(RunProgram({dir.filePath("no such program")}, false, true));
    EXPECT_FALSE(RunProgram({}, false, true));
}

TEST_F(FileRoutines, AssociationsComeFromWinIniThenTheDesktop) {
    WriteFile("win.ini", "[Extensions]\ntxt=notepad.exe ^.txt\nTAR.GZ=tarview --open\ndoc=\n");
    handled = {QStringLiteral("application/pdf"), QStringLiteral("application/msword")};
    struct Case {
        const char* name;
        const char* program;
    };
    for (const Case& c : {Case{"readme.txt", "notepad.exe "}, Case{"archive.tar.gz", "tarview --open"},
                          Case{"readme", ""}, Case{"/home/some.dir/readme", ""}, Case{"paper.pdf", "xdg-open"},
                          Case{"letter.doc", "xdg-open"}, Case{"data.qqq", ""}, Case{"trailing.", ""}})
        EXPECT_EQ(AssociatedProgram(QString::fromLatin1(c.name)), QString::fromLatin1(c.program)) << c.name;
    EXPECT_TRUE(asked.contains(QStringLiteral("application/pdf")));
}

TEST_F(FileRoutines, AnAssociatedCommandKeepsTheFileWhole) {
    EXPECT_EQ(AssociatedCommand(QStringLiteral("notepad.exe "), QStringLiteral("/tmp/a b;c.txt")),
              (QStringList{"notepad.exe", "/tmp/a b;c.txt"}));
    EXPECT_EQ(AssociatedCommand(QStringLiteral("\"my viewer\" -x"), QStringLiteral("f")),
              (QStringList{"my viewer", "-x", "f"}));
}

// Runs Edit on the editor once it is shown modally, then closes it.
void WhenEditorShows(const std::function<void(TViewerFrm&)>& edit) {
    QTimer::singleShot(0, [edit] {
        auto* editor = qobject_cast<TViewerFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Edit PathMasks");
        edit(*editor);
        editor->accept();
    });
}

TEST_F(FileRoutines, PathMasksUntouchedWhenNothingWasTyped) {
    WhenEditorShows([](TViewerFrm&) {});
    EXPECT_FALSE(EditPathMasks());
    EXPECT_FALSE(QFile::exists(PathMaskFile()));

    WriteFile("pathmask.lst", "*.TXT;*.LST\r\n*.C\r\n");
    WhenEditorShows([](TViewerFrm& e) { EXPECT_EQ(e.Memo()->toPlainText(), "*.TXT;*.LST\n*.C\n"); });
    EXPECT_FALSE(EditPathMasks());
    EXPECT_EQ(ReadPathMasks(), (QStringList{"*.TXT;*.LST", "*.C"}));
}

TEST_F(FileRoutines, TypedPathMasksAreSavedWithCrLf) {
    EXPECT_EQ(PathMaskFile(), dir.filePath("pathmask.lst"));
    WhenEditorShows([](TViewerFrm& e) {
        QTest::keyClicks(e.Memo(), "*.PAS");
        QTest::keyClick(e.Memo(), Qt::Key_Return);
        QTest::keyClicks(e.Memo(), "*.ASM");
    });
    EXPECT_TRUE(EditPathMasks());
    EXPECT_EQ(ReadFile("pathmask.lst"), "*.PAS\r\n*.ASM\r\n");
}

}  // namespace
