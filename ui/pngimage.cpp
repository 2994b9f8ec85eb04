// SPDX-License-Identifier: GPL-3.0-or-later
#include "pngimage.h"

#include <QImageReader>

namespace zorvel {

// Decodes a file strictly as PNG, whatever its name.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    // Otherwise the reader could fall back on other formats.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace zorvel
