// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace zorvel {

inline constexpr char temporaryPrefix[] = "ZORVEL_TMPFILE_";

// The length of n's sequence text: its decimal digits, zero-padded to four digits, 10000 and above in full.
qsizetype sequenceLength(qint64 n);

// A view of the part of the path from its last "." to its end, provided no "/" follows that dot; else
// empty. No trail byte of a UTF-8 or Shift-JIS character counts as a dot or separator. At most 255 bytes.
QByteArrayView extensionOf(QByteArrayView path);

// Head + sequence text + extension of the old path.
QByteArray temporaryName(qint64 position, QByteArrayView oldPath);
QByteArray finalName(QByteArrayView baseName, qint64 startNumber, qint64 position, QByteArrayView oldPath);

} // namespace zorvel
