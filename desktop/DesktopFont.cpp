#include "DesktopFont.h"

#include <QApplication>

#include <algorithm>

namespace {
constexpr double kDesignInterfacePoints = 9.0;
constexpr double kDesignInterfacePixels = 12.0;
}  // namespace

QFont DesktopScaledFont(int designPixels, bool bold) {
    QFont font = QApplication::font();
    // Point sizes follow the screen's resolution by themselves; a font given in
    // pixels only is scaled in pixels.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, designPixels * font.pointSizeF() / kDesignInterfacePixels));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(designPixels * font.pixelSize() / kDesignInterfacePixels)));
    else
        font.setPointSizeF(designPixels * kDesignInterfacePoints / kDesignInterfacePixels);
    font.setBold(bold);
    return font;
}
