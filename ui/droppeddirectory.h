// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QMimeData;

namespace zorvel {

// The path of the one directory of this machine that a drag from a file manager carries, as the bytes of
// its name; empty when it carries anything else: text, files, several items, or places elsewhere.
QByteArray droppedDirectory(const QMimeData *data);

} // namespace zorvel
