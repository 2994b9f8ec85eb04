// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace zorvel {

// Runs the job once the window's first paint has gone to the screen, or a second from now when the window
// has not been painted by then: a window that starts minimised is not painted before it is restored, and its
// taskbar entry is shown before that. For work the user should not wait for to see the window.
void afterFirstPaint(QWidget &window, std::function<void()> job);

} // namespace zorvel
