// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvel {

// A medium this long without answering is worth telling the user about.
constexpr int silenceNoticed = 3000;

// What the windows say of a medium that has not answered for so many milliseconds.
inline QString silenceText(qint64 milliseconds)
{
    return QStringLiteral("メディアが応答しません（%1秒）").arg(milliseconds / 1000);
}

} // namespace zorvel
