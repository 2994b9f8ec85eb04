// SPDX-License-Identifier: GPL-3.0-or-later
#include "transientwindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace zorvel {

void renewTransientFor(QWidget *window, QWidget *owner)
{
    // Other platforms (offscreen among them) may answer for X11 too, without a connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->windowHandle() || !owner->windowHandle())
        return;
    const auto ownerId = xcb_window_t(owner->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}

void standAlone(QWidget *window)
{
    // Read when the window is mapped; X11 then names the application's leader window as the owner, which
    // is never shown, so that no window manager takes the window for the part of another.
    window->windowHandle()->setTransientParent(nullptr);
}

} // namespace zorvel
