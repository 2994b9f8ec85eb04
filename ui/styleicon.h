// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStyle>

namespace zorvel {

// The style's icon for a drive or a directory, as standardIcon gives it; but while the icon theme is Qt's
// fallback alone and askFallbackIconTheme has not been called, Fusion's own image without asking the theme.
QIcon styleIcon(const QStyle *style, QStyle::StandardPixmap which);

// From now on styleIcon asks the fallback theme too. True when it has some of the icons styleIcon gave
// Fusion's own image for before: their users take them anew.
bool askFallbackIconTheme();

} // namespace zorvel
