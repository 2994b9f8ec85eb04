// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

class QWidget;

namespace zorvel {

// The program's icon in every size it is drawn in, for its windows; each image is read when first drawn.
QIcon windowIcon();

// Gives the application that icon once the window has had its first paint, or after a second when it has
// not. On X11 a window's icons go to the window manager in every size as they are given, read and sent
// (some 350 KB), which would hold back that paint by several milliseconds.
void giveWindowIconAfterFirstPaint(QWidget &window);

} // namespace zorvel
