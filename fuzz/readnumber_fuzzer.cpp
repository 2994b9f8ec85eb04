// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::optional<qint32> read(const QString &text)
{
    return zorvel::readNumber(text);
}

// std::from_chars over the whole of text, nothing left over, in the signed 32-bit range.
template<typename Number> std::optional<qint32> parsedWhole(std::string_view text, int base)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size() || !std::in_range<qint32>(number))
        return std::nullopt;
    return qint32(number);
}

// What the standard library reads from plain ASCII text: spaces, then "$" and hexadecimal digits (unsigned,
// so no sign gets in), or decimal digits after at most one sign. Non-ASCII text reads as nothing.
std::optional<qint32> standardReading(const QString &text)
{
    std::string ascii;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii += char(c.unicode());
    }
    std::string_view rest(ascii);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest.starts_with('$'))
        return parsedWhole<uint64_t>(rest.substr(1), 16);
    const bool negative = rest.starts_with('-');
    // from_chars takes "-" but not "+", and after the sign only a digit may come.
    if (negative || rest.starts_with('+'))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() < '0' || rest.front() > '9')
        return std::nullopt;
    return parsedWhole<int64_t>(negative ? "-" + std::string(rest) : std::string(rest), 10);
}

} // namespace

// Any text in the start-number field: read as the standard library reads the same number, and what is read
// reads the same again once written out in decimal or hexadecimal, or behind more spaces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString decoded = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A buffer of exactly the text's length, so that any read past it is caught.
    const auto length = size_t(decoded.size());
    const std::unique_ptr<char16_t[]> text(new char16_t[length ? length : 1]);
    std::copy(decoded.utf16(), decoded.utf16() + length, text.get());

    const std::optional<qint32> number = zorvel::readNumber(QStringView(text.get(), qsizetype(length)));
    if (number != standardReading(decoded))
        std::abort();
    if (read(u' ' + decoded) != number)
        std::abort();
    if (!number)
        return 0;
    if (read(QString::number(*number)) != number)
        std::abort();
    if (*number >= 0 && (read(u'$' + QString::number(*number, 16)) != number ||
                         read(u'$' + QString::number(*number, 16).toUpper()) != number))
        std::abort();
    return 0;
}
