// SPDX-License-Identifier: GPL-3.0-or-later
#include "styleicon.h"

#include "pngimage.h"

#include <QProxyStyle>

using namespace Qt::StringLiterals;

namespace zorvel {

namespace {

// Qt's own 16-pixel image that Fusion gives for the icon when there is no icon theme; empty for another icon.
QString fusionImage(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_DriveHDIcon:
        return u"harddrive"_s;
    case QStyle::SP_DriveNetIcon:
        return u"networkdrive"_s;
    case QStyle::SP_DirOpenIcon:
        return u"diropen"_s;
    case QStyle::SP_DirClosedIcon:
        return u"dirclosed"_s;
    default:
        return {};
    }
}

bool fusionWithoutTheme(const QStyle *style)
{
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return QIcon::themeName().isEmpty() && style->name().compare(u"fusion"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

QIcon styleIcon(const QStyle *style, QStyle::StandardPixmap which)
{
    // Fusion reads its images without naming their format; read here with it named.
    const QString image = fusionImage(which);
    if (!image.isEmpty() && fusionWithoutTheme(style)) {
        const QPixmap read = readPng(u":/qt-project.org/styles/commonstyle/images/%1-16.png"_s.arg(image));
        if (!read.isNull())
            return QIcon(read);
    }
    return style->standardIcon(which);
}

} // namespace zorvel
