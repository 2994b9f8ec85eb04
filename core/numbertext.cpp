// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

namespace zorvel {

namespace {

// Gives -1 for anything that is no digit in this base, so "a" fails in base 10; only ASCII digits
// count.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> readNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    int base = 10;
    bool negative = false;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Without this, empty text, a lone sign or a lone "$" would skip the loop and read as 0.
    if (i == text.size())
        return std::nullopt;

    // The magnitude reaches 2^31 only for the lowest negative number; leading zeros never overflow.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit product cannot overflow however long the text
        // is; "$FFFFFFFF" is refused here, not read as -1.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negated while still 64 bits wide, since 2^31 itself does not fit qint32.
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace zorvel
