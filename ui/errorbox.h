// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "error.h"

#include <QString>
#include <exception>

class QWidget;

namespace zorvel {

// The application's title: the program file's name up to its first ".", every letter after the first
// in lower case.
QString applicationTitle();

// Shows the message, with a final ".", in a critical box titled with the application's title, over the
// window of the widget the error belongs to and centred on it; the detail, if any, on a line of its own
// below.
void showErrorBox(QWidget *over, const QString &message, const QString &detail = {});
void showErrorBox(QWidget *over, const Error &error);

// Runs an event handler's body. An error raised inside ends the body and is shown in the error box over
// the handler's window; the event loop goes on.
template<class Handler> void guarded(QWidget *over, Handler &&handler)
{
    try {
        handler();
    } catch (const Error &e) {
        showErrorBox(over, e);
    } catch (const std::exception &e) {
        showErrorBox(over, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace zorvel
