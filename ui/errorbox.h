// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "error.h"

#include <QString>
#include <exception>

namespace zorvel {

// The application's title: the program file's name up to its first ".", every letter after the first
// in lower case.
QString applicationTitle();

// Shows the message, with a final ".", in a critical box titled with the application's title; the detail,
// if any, on a line of its own below.
void showErrorBox(const QString &message, const QString &detail = {});

// Runs an event handler's body. An error raised inside ends the body and is shown in the error box;
// the event loop goes on.
template<class Handler> void guarded(Handler &&handler)
{
    try {
        handler();
    } catch (const Error &e) {
        showErrorBox(e.message(), e.detail());
    } catch (const std::exception &e) {
        showErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace zorvel
