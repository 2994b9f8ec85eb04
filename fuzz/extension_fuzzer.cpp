// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencename.h"

#include <QByteArrayView>
#include <cstdint>
#include <cstdlib>

// Any bytes as a name (UTF-8, Shift-JIS or neither): the extension is the part from the last "." that no "/"
// follows, cut to 255 bytes; so it starts with ".", holds no "/" and is a suffix of the name (or the first
// 255 bytes of one).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A view of exactly the fuzzer's buffer, so that any read past the name is caught.
    const QByteArrayView name(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayView ext = zorvel::extensionOf(name);

    // '.' and '/' are never part of a multibyte character in UTF-8 or Shift-JIS, so a plain byte scan
    // finds the same dot.
    const qsizetype dot = name.lastIndexOf('.');
    const bool found = dot >= 0 && dot > name.lastIndexOf('/');
    const QByteArrayView suffix = found ? name.sliced(dot) : QByteArrayView();

    if (ext.isEmpty() != !found)
        std::abort();
    if (!found)
        return 0;
    if (!ext.startsWith('.') || ext.contains('/') || ext.size() > 255)
        std::abort();
    if (ext != (suffix.size() > 255 ? suffix.first(255) : suffix))
        std::abort();
    return 0;
}
