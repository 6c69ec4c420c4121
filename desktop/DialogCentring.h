// Dialogs open centred over the window they belong to.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a dialog goes to sit over the middle of the main window (or the screen
// when it is larger); a coordinate that would not be positive keeps the current one.
QPoint CenteredPosition(const QRect& mainWindow, const QSize& dialog, const QSize& screen, const QPoint& current);

// Centres `dialog` over the top-level window of `parent` (for a dialog of an
// archive window, the program's frame window), or on the screen without one.
void CenterOnParent(QWidget* dialog, const QWidget* parent);
