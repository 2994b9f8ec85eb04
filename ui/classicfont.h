// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace zorvel {

// The windows' font: the classic Japanese proportional gothic at a 12-pixel character height, or its
// metric twin and then any Japanese sans-serif where it is missing.
QFont classicFont();

} // namespace zorvel
