// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtimages.h"

#include <QImage>

namespace zorvel {

namespace {

struct BuiltInImage
{
    QStringView name;
    int width;
    int height;
    const uchar *pixels; // premultiplied ARGB words, line after line; null where the Qt had no such image
};

#include "qtimagedata.inc"

} // namespace

QPixmap qtImage(QStringView name)
{
    for (const BuiltInImage &image : builtInImages) {
        if (image.name == name && image.pixels)
            return QPixmap::fromImage(QImage(image.pixels, image.width, image.height, image.width * 4,
                                             QImage::Format_ARGB32_Premultiplied));
    }
    return {};
}

} // namespace zorvel
