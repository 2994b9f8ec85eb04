// SPDX-License-Identifier: GPL-3.0-or-later
#include "styleicon.h"

#include "qtimages.h"

#include <QProxyStyle>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace zorvel {

namespace {

// Qt's own 16-pixel image that Fusion gives for the icon when the icon theme has none of it, and the names
// Fusion asks the theme for first (Qt 6.4 asks for none for a network drive; a later Qt may). Empty for
// another icon.
struct FusionImage
{
    QString image;
    QStringList themeNames;
};

FusionImage fusionImage(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_DriveHDIcon:
        return {u"harddrive-16"_s, {u"drive-harddisk"_s, u"hdd_unmount"_s}};
    case QStyle::SP_DriveNetIcon:
        return {u"networkdrive-16"_s, {u"network-workgroup"_s, u"network-server"_s}};
    case QStyle::SP_DirOpenIcon:
        return {u"diropen-16"_s, {u"folder-open"_s}};
    case QStyle::SP_DirClosedIcon:
        return {u"dirclosed-16"_s, {u"folder"_s}};
    default:
        return {};
    }
}

bool isFusion(const QStyle *style)
{
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style->name().compare(u"fusion"_s, Qt::CaseInsensitive) == 0;
}

// Looking a name up reads no image; an icon theme without these icons is common (hicolor alone).
bool themeHasNone(const QStringList &names)
{
    return QIcon::themeName().isEmpty() || std::none_of(names.begin(), names.end(), [](const QString &name) {
               return !QIcon::fromTheme(name).isNull();
           });
}

} // namespace

QIcon styleIcon(const QStyle *style, QStyle::StandardPixmap which)
{
    // Fusion reads its images without naming their format, which loads the image plug-ins to ask them
    // first; built in, they need no reading.
    const FusionImage fusion = fusionImage(which);
    if (!fusion.image.isEmpty() && isFusion(style) && themeHasNone(fusion.themeNames)) {
        if (const QPixmap image = qtImage(fusion.image); !image.isNull())
            return QIcon(image);
    }
    return style->standardIcon(which);
}

} // namespace zorvel
