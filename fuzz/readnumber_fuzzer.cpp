// SPDX-License-Identifier: GPL-3.0-or-later
#include "spinedit.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

int digit(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The field's reading, from its stated rule: leading spaces, then an optional sign and decimal digits or "$"
// and hexadecimal digits, nothing after, in the signed 32-bit range.
std::optional<int64_t> expected(const char16_t *text, size_t size)
{
    size_t i = 0;
    while (i < size && text[i] == u' ')
        ++i;
    int base = 10;
    int64_t sign = 1;
    if (i < size && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        sign = text[i] == u'-' ? -1 : 1;
        ++i;
    }
    if (i == size)
        return std::nullopt;
    int64_t value = 0;
    for (; i < size; ++i) {
        const int d = digit(text[i], base);
        if (d < 0)
            return std::nullopt;
        // Past 2^32 the number is out of range whatever follows; stop before int64 could overflow.
        value = std::min<int64_t>(value * base + d, int64_t(1) << 33);
    }
    value *= sign;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

} // namespace

// Any text in the start-number field: read within the 32-bit range, or not at all, as the rule says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString decoded = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A buffer of exactly the text's length, so that any read past it is caught.
    const auto length = size_t(decoded.size());
    const std::unique_ptr<char16_t[]> text(new char16_t[length ? length : 1]);
    std::copy(decoded.utf16(), decoded.utf16() + length, text.get());

    const std::optional<qint32> read =
        zorvel::SpinEdit::readNumber(QStringView(text.get(), qsizetype(length)));
    const std::optional<int64_t> wanted = expected(text.get(), length);
    if (read.has_value() != wanted.has_value() || (read && int64_t(*read) != *wanted))
        std::abort();
    return 0;
}
