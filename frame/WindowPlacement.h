// Where the frame window goes at start: the placement read from the settings,
// kept on the screen's available area; at the first start (the settings' default
// placement) centred there at a size that fits.
#pragma once

#include <QRect>

// stored: left and top of the window's frame, width and height of its inside.
// decoration: how much the window manager's frame adds to width and height.
QRect PlaceMainWindow(const QRect& stored, const QRect& available, const QSize& decoration = QSize(0, 32));
