// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace zorvel {

// For the end of a run: when the user has turned to another program meanwhile (none of this program's
// windows is active), the window asks for attention the desktop's way (its taskbar entry flashes) until
// it is activated. A user who stayed with the window is not disturbed.
void askAttentionIfAway(QWidget *window);

} // namespace zorvel
