// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace zorvel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// The text a file name stands for: UTF-8 when it is valid UTF-8, else Shift-JIS when it is valid Shift-JIS,
// else UTF-8 with replacement characters. Names are collated by it; it never leads back to the file.
QString decodedName(QByteArrayView name);

// The decoded name as every view shows it: control characters (C0, DEL, C1), bidi formatting characters
// and the line and paragraph separators written out as \uXXXX, so that a name stays on one line, in its
// own order, and cannot pass for something else. Every Unicode mandatory line break is among them.
QString displayName(QByteArrayView name);

} // namespace zorvel
