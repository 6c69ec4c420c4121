// The progress of commands over many entries: the counts, bytes, speed and
// time left of CommandProgress on a clock the test moves, and the archive
// window's status line and overall gauge while the stand-in engine reports.
#include "CommandProgress.h"
#include "FakeEngine.h"
#include "TGetStringFrm.h"
#include "TMDIChild.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"
#include "test_support/box_recorder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ProgressClock : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    int64_t now = 5000;
    CommandProgress::Clock clock = [this] { return now; };
};

// The gauge follows the bytes: a large file counts for its size, not as one
// file; the file at work counts by its own gauge.
TEST_F(ProgressClock, TheShareFollowsTheBytesOfEveryEntry) {
    CommandProgress work(clock);
    work.Plan(0, 900);
    work.Plan(1, 100);
    work.Plan(2, 9000);
    work.Plan(1, 100);  // counted once
    EXPECT_EQ(work.Files(), 3);
    EXPECT_EQ(work.OverallPercent(), 0);
    EXPECT_EQ(work.Line(), "file 1 of 3");
    const struct {
        const char* event;
        int value;
        int percent;
        const char* line;
    } steps[] = {
        {"begin", 0, 0, "file 1 of 3"},   {"step", 50, 4, "file 1 of 3"},    {"end", 0, 9, "file 1 of 3"},
        {"begin", 1, 9, "file 2 of 3"},   {"end", 1, 10, "file 2 of 3"},     {"begin", 7, 10, "file 2 of 3"},
        {"begin", 2, 10, "file 3 of 3"},  {"step", 50, 55, "file 3 of 3"},   {"step", 120, 100, "file 3 of 3"},
        {"end", 2, 100, "file 3 of 3"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.event) + " " + std::to_string(s.value));
        if (std::string(s.event) == "begin") work.EntryBegun(s.value);
        else if (std::string(s.event) == "end") work.EntryDone(s.value);
        else work.Step(s.value);
        EXPECT_EQ(work.OverallPercent(), s.percent);
        EXPECT_EQ(work.Line(), s.line);
    }
    EXPECT_EQ(work.Done(), 3);
    EXPECT_EQ(work.Summary(QStringLiteral("extracted")), "3 of 3 files extracted");
}

// Entries without data count as files.
TEST_F(ProgressClock, EmptyEntriesCountAsFiles) {
    CommandProgress work(clock);
    for (int i = 0; i < 4; ++i) work.Plan(i, 0);
    work.EntryBegun(0);
    work.EntryDone(0);
    EXPECT_EQ(work.OverallPercent(), 25);
    EXPECT_EQ(work.Summary(QStringLiteral("tested")), "1 of 4 files tested");
}

// After a second the line tells the speed and the time left at that speed.
TEST_F(ProgressClock, SpeedAndTimeLeftOnceASecondHasPassed) {
    const struct {
        int64_t elapsedMs;
        uint64_t total;
        uint64_t done;
        const char* line;
    } cases[] = {
        {999, 10'000'000, 5'000'000, "file 2 of 2"},
        {2000, 10'000'000, 5'000'000, "file 2 of 2, 2.5 MB/s, 0:02 left"},
        {10'000, 1'000'000'000, 10'000'000, "file 2 of 2, 1.0 MB/s, 16:30 left"},
        {1000, 10'000'000'000, 500, "file 2 of 2, 500 B/s, 5555:33:19 left"},
        {4000, 100'000'000'000, 20'000'000'000, "file 2 of 2, 5.0 GB/s, 0:16 left"},
        {1000, 2'000'000, 1500, "file 2 of 2, 1.5 kB/s, 22:12 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        now = 5000;
        CommandProgress work(clock);
        work.Plan(0, c.done);
        work.Plan(1, c.total - c.done);
        work.EntryBegun(0);
        work.EntryDone(0);
        work.EntryBegun(1);
        now += c.elapsedMs;
        EXPECT_EQ(work.Line(), c.line);
    }
}

// The line is shown again only when a thousandth more of the files or of the
// bytes is done: 100,000 small entries repaint it a thousand times, not 100,000.
TEST_F(ProgressClock, TheLineChangesAtEveryThousandth) {
    CommandProgress work(clock);
    for (int i = 0; i < 100'000; ++i) work.Plan(i, 10);
    int shown = 0;
    if (work.NeedsShowing()) ++shown;
    for (int i = 0; i < 100'000; ++i) {
        work.EntryBegun(i);
        if (work.NeedsShowing()) ++shown;
        work.EntryDone(i);
        if (work.NeedsShowing()) ++shown;
    }
    EXPECT_GE(shown, 1000);
    EXPECT_LE(shown, 2001);
    EXPECT_FALSE(work.NeedsShowing());
}

// ---- the archive window

class WindowProgress : public testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Settings() = TarvoSettings{};
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
        path = dir.filePath("long.zip");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchive& a = FakeArchives()[path.toStdString()];
        a.names = {"data\\small.txt", "data\\huge.bin", "data\\tiny.txt", "top.txt"};
        a.entries.assign(a.names.size(), EntryInfo{});
        a.entries[0].size = 1000;
        a.entries[1].size = 98000;
        a.entries[2].size = 1000;
        a.entries[3].size = 500;
        window = std::make_unique<TMDIChild>();
        window->SetArchivePath(path);
        ASSERT_TRUE(window->OpenArchive());
        engine = static_cast<FakeEngine*>(window->Engine());
    }
    void TearDown() override {
        window.reset();
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
        QLocale::setDefault(QLocale::system());
    }
    // Each of `entries` begun, stepped through its gauge and ended; with
    // `cancelAt`, the Cancel button is pressed halfway through that entry,
    // which then has no end, and what follows is not reached.
    void ScriptWork(std::vector<int> entries, int cancelAt = -1) {
        engine->duringWork = [this, entries, cancelAt](FakeEngine& e) {
            for (int index : entries) {
                e.Events()->OnEntryWork(static_cast<size_t>(index), false);
                for (int percent : {0, 50, 100}) {
                    e.Events()->OnProgress(static_cast<uint16_t>(percent));
                    if (percent == 50) {
                        seen.push_back({window->ProgressText(), Gauge()});
                        if (index == cancelAt) {
                            window->findChild<QPushButton*>("Button1")->click();
                            return;
                        }
                    }
                }
                e.Events()->OnEntryWork(static_cast<size_t>(index), true);
            }
        };
    }
    int Gauge() const;

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TMDIChild> window;
    FakeEngine* engine = nullptr;
    // The progress line and the overall gauge halfway through each entry.
    std::vector<std::pair<QString, int>> seen;
};

}  // namespace

#include "TQueltGauge.h"

namespace {

int WindowProgress::Gauge() const { return window->findChild<TQueltGauge*>("QueltGauge2")->Progress(); }

// Extracting a directory: the status line counts the files of the directory
// the masks take, the overall gauge follows their bytes; at the end both are
// back to rest.
TEST_F(WindowProgress, ExtractingShowsTheFileAtWorkAndTheShareOfTheBytes) {
    window->ZipTree()->SetSelectedItem(1);  // data
    ScriptWork({0, 1, 2});
    test_support::BoxRecorder yes(IDYES);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TGetStringFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Button1->click();  // *.*
    });
    window->Extract2Click();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(QStringLiteral("file 1 of 3"), 0));  // 500 of 100,000 bytes
    EXPECT_EQ(seen[1], std::make_pair(QStringLiteral("file 2 of 3"), 50));
    EXPECT_EQ(seen[2], std::make_pair(QStringLiteral("file 3 of 3"), 99));
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
    EXPECT_EQ(window->ProgressText(), "");
    EXPECT_EQ(Gauge(), 0);
}

// Extract All: one gauge over the calls for each top-level directory and file.
TEST_F(WindowProgress, ExtractAllFollowsTheBytesOfTheWholeCommand) {
    engine->duringWork = [this](FakeEngine& e) {
        for (int index : {0, 1, 2, 3}) {
            if (index == 3 && e.calls.empty()) return;  // the directory's call comes first
            if (index != 3 && !e.calls.empty()) continue;
            e.Events()->OnEntryWork(static_cast<size_t>(index), false);
            e.Events()->OnProgress(100);
            e.Events()->OnEntryWork(static_cast<size_t>(index), true);
            e.Events()->OnOverallProgress(100);  // the engine's own count of one call, not shown
            seen.push_back({window->ProgressText(), Gauge()});
        }
    };
    test_support::BoxRecorder yes(IDYES);
    QTimer::singleShot(0, [] { qobject_cast<TGetStringFrm*>(QApplication::activeModalWidget())->Button1->click(); });
    window->ExtractAll1Click();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, 0);  // 1,000 of 100,500 bytes
    EXPECT_EQ(seen[1].second, 98);
    EXPECT_EQ(seen[2].second, 99);
    EXPECT_EQ(seen[3], std::make_pair(QStringLiteral("file 4 of 4"), 100));
    EXPECT_EQ(engine->calls.size(), 2u);
}

// A cancelled extraction and a cancelled test say how far they came, and the
// test gives no verdict.
TEST_F(WindowProgress, ACancelledCommandSaysWhatItLeft) {
    test_support::BoxRecorder boxes(IDYES);
    window->ZipTree()->SetSelectedItem(5);  // top.txt
    engine->answer = false;  // what ExtractList gives when cut short
    ScriptWork({3}, 3);
    window->Extract2Click();
    EXPECT_EQ(window->StatusText(), "0 of 1 files extracted");
    ASSERT_EQ(boxes.boxes.size(), 1u);  // the question only, no "Error unpacking file !"

    boxes.boxes.clear();
    seen.clear();
    ScriptWork({0, 1, 2, 3}, 2);
    window->Testarchive1Click();
    EXPECT_EQ(window->StatusText(), "2 of 4 files tested");
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].first, "file 3 of 4");
    EXPECT_FALSE(window->IsBusy());
    EXPECT_EQ(window->ProgressText(), "");

    // Not cancelled: the verdict, and the idle text.
    engine->answer = true;
    ScriptWork({0, 1, 2, 3});
    window->Testarchive1Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Zip file verified !");
    EXPECT_EQ(window->StatusText(), "Tarvo for Linux");
}

// The Cancel button shows its whole caption whatever the style pads it with.
TEST(CancelButton, IsAsWideAsItsCaptionNeeds) {
    qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 16px; }"));
    {
        TMDIChild window;
        window.resize(700, 400);
        window.show();
        window.BeginCommand(true);
        QCoreApplication::processEvents();
        auto* cancel = window.findChild<QPushButton*>("Button1");
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_GE(cancel->width(), cancel->sizeHint().width());
        window.EndCommand();
    }
    qApp->setStyleSheet(QString());
}

}  // namespace

