// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStyle>

namespace zorvel {

// The style's icon for a drive or a directory, as standardIcon gives it.
QIcon styleIcon(const QStyle *style, QStyle::StandardPixmap which);

} // namespace zorvel
