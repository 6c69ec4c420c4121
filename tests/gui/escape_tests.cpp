// Every window and dialog of the program that has a Cancel, a Close or a close
// button of its own goes away with Esc, wherever its focus is when it opens.
#include "HelpWindow.h"
#include "TAboutBox.h"
#include "TAddDiroptFrm.h"
#include "TAnsiClrFrm.h"
#include "TChooseDirFrm.h"
#include "TCommentFrm.h"
#include "TDoneEditingFrm.h"
#include "TFileCopyFrm.h"
#include "TFilePropFrm.h"
#include "TFormatDisk.h"
#include "TGetStringFrm.h"
#include "TMdiChildListFrm.h"
#include "TPasswordDlg.h"
#include "TRecompressFrm.h"
#include "TSfxFrm.h"
#include "TViewerFrm.h"
#include "WaitFor.h"
#include "test_support/box_recorder.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds one window at a time from a table of named factories, shows and activates it, sends it
// Escape and waits for it to hide. A window lives for one turn of the loop and is destroyed before
// the next is made, so the focus it held cannot carry over. The box recorder lives across the
// whole walk and must still be empty at its end.
struct Window {
    const char* name;
    // A factory and not a ready widget: the table is filled before main runs, when there is no
    // QApplication to build widgets with.
    std::function<std::unique_ptr<QWidget>()> make;
};

// An ANSI picture still playing, one byte a step.
std::unique_ptr<QWidget> PlayingAnsiViewer() {
    auto viewer = std::make_unique<TAnsiClrFrm>();
    // At one byte a step this takes 20000 steps, so the picture is still unfinished when the key
    // arrives.
    viewer->DataHandle = QByteArray(20000, 'x');
    viewer->BytesPerStep = 1;
    return viewer;
}

const Window kWindows[] = {
    {"help", [] { return std::make_unique<HelpWindow>(); }},
    {"about", [] { return std::make_unique<TAboutBox>(); }},
    {"choose directory", [] { return std::make_unique<TChooseDirFrm>(); }},
    {"choose window", [] { return std::make_unique<TMdiChildListFrm>(QStringList{"a.zip", "b.zip"}); }},
    {"enter information", [] { return std::make_unique<TGetStringFrm>(); }},
    {"add directory", [] { return std::make_unique<TAddDiroptFrm>(); }},
    {"add files", [] { return std::make_unique<TFileCopyFrm>(); }},
    {"comment", [] { return std::make_unique<TCommentFrm>(); }},
    {"properties", [] { return std::make_unique<TFilePropFrm>(); }},
    {"recompress", [] { return std::make_unique<TRecompressFrm>(); }},
    {"self-extractor", [] { return std::make_unique<TSfxFrm>(); }},
    {"viewer", [] { return std::make_unique<TViewerFrm>(); }},
    {"done editing", [] { return std::make_unique<TDoneEditingFrm>(nullptr, QStringLiteral("a.txt"), true); }},
    {"password", [] { return std::make_unique<TPasswordDlg>(); }},
    {"formatter", [] { return std::make_unique<TFormatDisk>(); }},
    {"ANSI viewer while it plays", PlayingAnsiViewer},
};

TEST(Escape, ClosesEveryWindowAndDialog) {
    test_support::BoxRecorder boxes;
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // The focus widget read next belongs to this window only once it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget();
        // With no focus widget, or one outside this window, the key goes to the window itself.
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window.get(), Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
        // Null for the other windows. A hidden viewer could still be playing, so that is checked
        // separately.
        if (auto* viewer = qobject_cast<TAnsiClrFrm*>(window.get())) {
            EXPECT_FALSE(viewer->Playing());
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
