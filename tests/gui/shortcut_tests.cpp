// Every key the menus show, from every widget of the frame: each key belongs to
// one command at a time, the text a menu shows is the key that runs it, and the
// key reaches its command wherever the focus is, also after the frame was
// inactive for a while and while the speed search holds a text it could undo.
#include "FakeEngine.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TarvoSettings.h"
#include "WaitFor.h"
#include "TzipViewer.h"
#include "test_support/box_recorder.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The actions of a menu and of its submenus, depth first.
void CollectMenuActions(const QList<QAction*>& actions, QList<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) CollectMenuActions(sub->actions(), out);
        else out << a;
    }
}

// The key a menu entry shows: the text after a tab, else the action's own first key.
QKeySequence ShownKey(const QAction* a) {
    const qsizetype tab = a->text().indexOf(QLatin1Char('\t'));
    if (tab >= 0) return QKeySequence(a->text().mid(tab + 1));
    return a->shortcut();
}

class Shortcuts : public testing::Test {
protected:
    void SetUp() override {
        Settings() = TarvoSettings{};
        EngineFactory() = [] { return std::make_unique<FakeEngine>(); };
        const QString path = dir.filePath("keys.zip");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        FakeArchive& a = FakeArchives()[path.toStdString()];
        a.names = {"docs\\readme.txt", "notes.txt"};
        a.entries.assign(a.names.size(), EntryInfo{});
        form = std::make_unique<TMainForm>();
        form->resize(900, 640);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        child = form->OpenArchiveWindow(path, false);
        ASSERT_NE(child, nullptr);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        form.reset();
        EngineFactory() = nullptr;
        Settings() = TarvoSettings{};
    }

    // Every action of the frame's menu bar (the archive window's menus included
    // while it is active), and the actions that hold a key outside the menus.
    QList<QAction*> MenuActions() const {
        QList<QAction*> all;
        CollectMenuActions(form->menuBar()->actions(), all);
        return all;
    }
    QList<QAction*> KeyedActions() const {
        QList<QAction*> all = MenuActions();
        for (QAction* a : form->actions() + child->actions())
            if (!a->shortcuts().isEmpty() && !all.contains(a)) all << a;
        return all;
    }
    // The widgets the user can put the focus into (a subwindow hands it on to its widget).
    QList<QWidget*> FocusableWidgets() const {
        QList<QWidget*> widgets;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) && !w->focusProxy() &&
                !qobject_cast<QMenu*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QMdiSubWindow*>(w))
                widgets << w;
        return widgets;
    }

    QTemporaryDir dir;
    test_support::BoxRecorder recorder;
    std::unique_ptr<TMainForm> form;
    TMDIChild* child = nullptr;
};

TEST_F(Shortcuts, EveryShownKeyIsTheKeyOfExactlyOneCommand) {
    std::map<QString, QString> owner;  // key -> the command that has it
    for (QAction* a : KeyedActions()) {
        const QString name = a->text().section(QLatin1Char('\t'), 0, 0);
        const QKeySequence shown = ShownKey(a);
        if (!shown.isEmpty()) {
            EXPECT_TRUE(a->shortcuts().contains(shown))
                << name.toStdString() << " shows " << shown.toString().toStdString() << " but has another key";
        }
        for (const QKeySequence& key : a->shortcuts()) {
            const auto [it, fresh] = owner.emplace(key.toString(), name);
            EXPECT_TRUE(fresh) << key.toString().toStdString() << " belongs to both " << it->second.toStdString()
                               << " and " << name.toStdString();
        }
    }
    for (const char* key : {"F2", "Ctrl+F2", "F3", "F4", "Ctrl+Z", "Ctrl+O"}) EXPECT_EQ(owner.count(key), 1u) << key;
}

// Each keyed action is cut off from its command and watched; the key is then
// pressed in each widget that can hold the focus.
void ExpectEveryKeyReachesItsAction(const QList<QAction*>& actions, const QList<QWidget*>& widgets) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* a : actions) {
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    }
    ASSERT_FALSE(widgets.isEmpty());
    for (QWidget* w : widgets) {
        w->setFocus();
        ASSERT_TRUE(WaitFor([w] { return QApplication::focusWidget() == w; }))
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // A text the line edit could undo, and a Ctrl+Z that is still the menu's.
            edit->setText(QString());
            QTest::keyClicks(edit, QStringLiteral("no"));
        }
        for (qsizetype i = 0; i < actions.size(); ++i) {
            for (const QKeySequence& key : actions[i]->shortcuts()) {
                const int before = static_cast<int>(spies[static_cast<size_t>(i)]->count());
                QTest::keyClick(w, key[0].key(), key[0].keyboardModifiers());
                EXPECT_EQ(spies[static_cast<size_t>(i)]->count(), before + 1)
                    << key.toString().toStdString() << " from " << w->metaObject()->className() << " "
                    << w->objectName().toStdString() << " does not reach "
                    << actions[i]->text().toStdString();
            }
        }
    }
}

TEST_F(Shortcuts, EveryKeyReachesItsCommandFromEveryWidget) {
    QList<QAction*> keyed;
    for (QAction* a : KeyedActions())
        // Exit and closing the archive window would end what the test looks at.
        if (!a->shortcuts().isEmpty() && a->objectName() != QLatin1String("FileExitItem") &&
            a->objectName() != QLatin1String("CloseArchiveWindow"))
            keyed << a;
    ExpectEveryKeyReachesItsAction(keyed, FocusableWidgets());
}

// Another window of the program had the focus (the help window, a viewer):
// back in the archive window, its keys are its own again.
TEST_F(Shortcuts, KeysStayTheArchiveWindowsAfterTheFrameWasInactive) {
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Meanwhile the frame keeps the archive window's menus and leaves it its keys.
    EXPECT_TRUE(form->menuBar()->actions().contains(child->ArchiveMenu()->menuAction()));
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("FormatDiskette1"))->shortcut().isEmpty());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QList<QAction*> keyed;
    for (QAction* a : KeyedActions())
        if (a->objectName() != QLatin1String("FileExitItem") && a->objectName() != QLatin1String("CloseArchiveWindow"))
            keyed << a;
    ExpectEveryKeyReachesItsAction(keyed, QList<QWidget*>{child->ZipTree()});
    EXPECT_TRUE(form->menuBar()->actions().contains(child->ArchiveMenu()->menuAction()));
}

TEST_F(Shortcuts, AltAndAMenuLetterOpensThatMenuFromEveryWidget) {
    for (QWidget* w : FocusableWidgets()) {
        for (const auto& [letter, title] : {std::pair{Qt::Key_W, "&Window"}, std::pair{Qt::Key_F, "&File"},
                                            std::pair{Qt::Key_A, "&Archive"}, std::pair{Qt::Key_H, "&Help"}}) {
            w->setFocus();
            ASSERT_TRUE(WaitFor([w] { return QApplication::focusWidget() == w; }));
            QTest::keyClick(w, letter, Qt::AltModifier);
            const bool opened = WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 2000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_TRUE(opened && menu && menu->title() == QLatin1String(title))
                << title << " from " << w->metaObject()->className() << " " << w->objectName().toStdString();
            if (menu) menu->close();
            ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        }
    }
}

}  // namespace
