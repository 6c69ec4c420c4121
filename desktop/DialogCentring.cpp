/*
 * Works out dialog positions from frame rectangles, falling back to the middle of the screen's
 * size when centring on the owner would give a negative coordinate.
 */
#include "DialogCentring.h"

#include <QScreen>
#include <QWidget>

QPoint CenteredPosition(const QRect& main, const QSize& dialog, const QSize& screen, const QPoint& current) {
    // An owner at 100, 800 wide, puts a 300-wide dialog at 350; one at 10, 200 wide, gives -90 for
    // a 400-wide dialog, so a 1920-wide screen decides: 760.
    int left = (main.width() - dialog.width()) / 2 + main.left();
    if (left < 0) left = (screen.width() - dialog.width()) / 2;
    int top = (main.height() - dialog.height()) / 2 + main.top();
    if (top < 0) top = (screen.height() - dialog.height()) / 2;
    return {left > 0 ? left : current.x(), top > 0 ? top : current.y()};
}

void CenterOnParent(QWidget* dialog, const QWidget* parent) {
    if (const QWidget* owner = parent ? parent->window() : nullptr) {
        const QScreen* screen = owner->screen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(640, 480);
        const QSize size = dialog->frameGeometry().size();
        dialog->move(CenteredPosition(owner->frameGeometry(), size, screenSize, dialog->pos()));
        return;
    }
    if (const QScreen* screen = dialog->screen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
