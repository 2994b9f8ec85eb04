// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace zorvel {

// The program's icon in every size it is drawn in, for its windows; each image is read when first drawn.
QIcon windowIcon();

} // namespace zorvel
