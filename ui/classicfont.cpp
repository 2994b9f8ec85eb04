// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicfont.h"

#include <QStringList>

namespace zorvel {

// Builds the font from an ordered family list, which Qt tries from first to last, and a size in
// pixels, which screen resolution does not change.
QFont classicFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    return font;
}

} // namespace zorvel
