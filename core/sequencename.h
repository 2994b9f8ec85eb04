#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace zorvel {

inline constexpr char temporaryPrefix[] = "ZORVEL_TMPFILE_";

// Decimal digits of n, zero-padded to four digits; 10000 and above in full.
QByteArray sequenceText(qint64 n);
// Its length, without making it: a check of every final name's length runs over 100,000 files.
qsizetype sequenceLength(qint64 n);

// The part of the path from its last "." to its end, provided no "/" follows that dot; else empty.
// No trail byte of a UTF-8 or Shift-JIS character counts as a dot or separator. At most 255 bytes are
// kept.
QByteArray extension(QByteArrayView path);
// The same, as a view into the path.
QByteArrayView extensionOf(QByteArrayView path);

QByteArray temporaryName(qint64 position, QByteArrayView oldPath);
QByteArray finalName(QByteArrayView baseName, qint64 startNumber, qint64 position, QByteArrayView oldPath);

} // namespace zorvel
