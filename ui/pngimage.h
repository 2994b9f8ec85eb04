// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

namespace zorvel {

// A PNG image of the resources, read with its format named: a reader left to find the format, as Qt's
// icons and styles leave theirs, loads every image plug-in to ask it first. Null if it cannot be read.
QPixmap readPng(const QString &path);

} // namespace zorvel
