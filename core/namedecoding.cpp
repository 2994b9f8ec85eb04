// SPDX-License-Identifier: GPL-3.0-or-later
#include "namedecoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace zorvel {

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

constexpr bool isShownEscaped(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A Shift-JIS lead byte takes the next byte with it as one character.
constexpr bool isShiftJisLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Every lead byte followed by a trail byte, every other byte a single-byte character.
bool isValidShiftJis(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (isShiftJisLeadByte(c)) {
            if (++i == bytes.size())
                return false;
            const auto trail = static_cast<unsigned char>(bytes[i]);
            if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
                return false;
        } else if (c == 0x80 || c == 0xA0 || c >= 0xFD) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        qsizetype length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (!isContinuation(p[i]))
                return false;
        }
        p += length;
    }
    return true;
}

QString decodedName(QByteArrayView name)
{
    if (isAscii(name))
        return QString::fromLatin1(name);
    if (isValidUtf8(name) || !isValidShiftJis(name))
        return QString::fromUtf8(name);
    // Opening the converter costs far more than decoding a name, and a listing decodes every name: one per
    // thread. Unassigned codes come out as replacement characters.
    thread_local QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
    return shiftJis.isValid() ? QString(shiftJis(name)) : QString::fromUtf8(name);
}

QString displayName(QByteArrayView name)
{
    const QString text = decodedName(name);
    const auto escaped = [](QChar c) { return isShownEscaped(c.unicode()); };
    auto it = std::find_if(text.cbegin(), text.cend(), escaped);
    if (it == text.cend())
        return text;
    QString shown(text.cbegin(), it - text.cbegin());
    for (; it != text.cend(); ++it) {
        if (!escaped(*it)) {
            shown += *it;
            continue;
        }
        shown += u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            shown += QLatin1Char("0123456789ABCDEF"[(it->unicode() >> shift) & 0xF]);
    }
    return shown;
}

} // namespace zorvel
