// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvel {

// The windows speak Japanese, left to right. A text whose first strong character is right to left, as a
// Hebrew or Arabic file name at its start makes it, would be laid out right to left as a whole, its parts
// in reverse order; a left-to-right mark in front keeps it in the windows' direction. Names cannot bring
// that mark themselves: they show it escaped.
inline QString leftToRight(const QString &text)
{
    return text.isRightToLeft() ? QChar(0x200E) + text : text;
}

} // namespace zorvel
