#include "WindowPlacement.h"

#include "TarvoSettings.h"

#include <algorithm>

namespace {

// Never smaller than this, unless the screen is.
constexpr int kMinimumWidth = 320, kMinimumHeight = 240;

bool IsDefaultPlacement(const QRect& r) {
    const TarvoSettings d;
    return r == QRect(d.MainX, d.MainY, d.MainWidth, d.MainHeight);
}

}  // namespace

QRect PlaceMainWindow(const QRect& stored, const QRect& available, const QSize& decoration) {
    const int roomW = std::max(1, available.width() - decoration.width());
    const int roomH = std::max(1, available.height() - decoration.height());
    if (IsDefaultPlacement(stored)) {
        // A first start: three quarters of the screen, but at least the classic 640 x 480.
        const int w = std::min(roomW, std::max(640, roomW * 3 / 4));
        const int h = std::min(roomH, std::max(480, roomH * 3 / 4));
        const int x = available.left() + (available.width() - w - decoration.width()) / 2;
        const int y = available.top() + (available.height() - h - decoration.height()) / 2;
        return {x, y, w, h};
    }
    const int w = std::clamp(stored.width(), std::min(kMinimumWidth, roomW), roomW);
    const int h = std::clamp(stored.height(), std::min(kMinimumHeight, roomH), roomH);
    // The whole frame, title bar included, stays on the screen.
    const int x = std::clamp(stored.left(), available.left(), available.left() + roomW - w);
    const int y = std::clamp(stored.top(), available.top(), available.top() + roomH - h);
    return {x, y, w, h};
}
