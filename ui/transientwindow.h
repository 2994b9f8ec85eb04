// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace zorvel {

// Tells the window manager again that the window belongs to its owner and stays in front of it. The
// window system takes that note when the window is shown; an owner hidden then and shown again later is
// a new window to the manager, which no longer knows the two belong together. Nothing to do off X11.
void renewTransientFor(QWidget *window, QWidget *owner);

// Lets the window, about to be shown while its owner is hidden, stand for the program on its own: taskbars
// and window lists leave out a window that belongs to another, so once minimised it could not be brought
// back from them. renewTransientFor gives it its owner back once the owner is shown.
void standAlone(QWidget *window);

} // namespace zorvel
