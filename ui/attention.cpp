// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention.h"

#include <QApplication>

namespace zorvel {

// Asks Qt for the active window; only a null answer raises the alert.
void askAttentionIfAway(QWidget *window)
{
    if (!QApplication::activeWindow())
        QApplication::alert(window);
}

} // namespace zorvel
