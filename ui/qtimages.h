// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QStringView>

namespace zorvel {

// One of Qt's own images that the main window paints at start (Fusion's group-box frame, its drive and
// folder icons), by its file name in Qt's common style without ".png", as the Qt the program was built
// with has it. Built in decoded: reading the PNG at start lists the image plug-ins and runs the decoder
// for the first time, about half a millisecond before the first paint. Null for another name.
QPixmap qtImage(QStringView name);

} // namespace zorvel
