// The desktop's interface font at a size given in the pixels the forms are laid
// out in, for a 9-point interface font at 96 dots per inch (12 pixels): a
// larger desktop font makes every such font larger alike.
#pragma once

#include <QFont>

QFont DesktopScaledFont(int designPixels, bool bold = false);
