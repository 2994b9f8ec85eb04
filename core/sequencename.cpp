// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencename.h"

#include <charconv>

namespace zorvel {

namespace {

constexpr qsizetype extensionLimit = 255;
constexpr qsizetype sequenceWidth = 4;

QByteArray sequenceName(QByteArrayView head, qint64 number, QByteArrayView oldPath)
{
    char digits[24];
    const qsizetype length = std::to_chars(digits, digits + sizeof digits, number).ptr - digits;
    const qsizetype zeros = std::max<qsizetype>(0, sequenceWidth - length);
    const QByteArrayView tail = extensionOf(oldPath);
    QByteArray name(head.size() + zeros + length + tail.size(), Qt::Uninitialized);
    char *out = std::copy(head.begin(), head.end(), name.data());
    out = std::fill_n(out, zeros, '0');
    out = std::copy(digits, digits + length, out);
    std::copy(tail.begin(), tail.end(), out);
    return name;
}

} // namespace

qsizetype sequenceLength(qint64 n)
{
    char digits[24];
    const qsizetype length = std::to_chars(digits, digits + sizeof digits, n).ptr - digits;
    return std::max(length, sequenceWidth);
}

QByteArrayView extensionOf(QByteArrayView path)
{
    // Neither "." nor "/" can be a byte inside a multibyte character: every byte of a UTF-8 sequence is
    // 0x80 or above and a Shift-JIS trail byte 0x40 or above. So the last dot with no "/" after it is the
    // dot a scan by characters finds, whatever the name's encoding.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (path[i] == '/')
            return {};
        if (path[i] == '.')
            return path.sliced(i).first(std::min(path.size() - i, extensionLimit));
    }
    return {};
}

QByteArray temporaryName(qint64 position, QByteArrayView oldPath)
{
    return sequenceName(temporaryPrefix, position, oldPath);
}

QByteArray finalName(QByteArrayView baseName, qint64 startNumber, qint64 position, QByteArrayView oldPath)
{
    return sequenceName(baseName, startNumber + position, oldPath);
}

} // namespace zorvel
