// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowicon.h"

using namespace Qt::StringLiterals;

namespace zorvel {

QIcon windowIcon()
{
    // The same images as the installed icon theme's, so that the frame, the taskbar and Alt+Tab each take the
    // size they draw instead of scaling one. PNG only: Qt reads it without an image plug-in.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/zorvel-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace zorvel
