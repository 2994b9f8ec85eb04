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

bool fallbackThemeAsked = false;

// Where no desktop names an icon theme, the theme is Qt's fallback alone. It seldom has these icons, and
// the first look-up reads its whole index (hicolor's lists some 650 directories), which takes longer than
// the rest of the window before its first paint.
bool themeLeftUnasked()
{
    return !fallbackThemeAsked && !QIcon::themeName().isEmpty() &&
           QIcon::themeName() == QIcon::fallbackThemeName();
}

constexpr QStyle::StandardPixmap styleIcons[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DriveNetIcon,
                                                 QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon};

} // namespace

QIcon styleIcon(const QStyle *style, QStyle::StandardPixmap which)
{
    // Fusion reads its images without naming their format, which loads the image plug-ins to ask them
    // first; built in, they need no reading.
    const FusionImage fusion = fusionImage(which);
    if (!fusion.image.isEmpty() && isFusion(style) &&
        (themeLeftUnasked() || themeHasNone(fusion.themeNames))) {
        if (const QPixmap image = qtImage(fusion.image); !image.isNull())
            return QIcon(image);
    }
    return style->standardIcon(which);
}

bool askFallbackIconTheme()
{
    const bool leftUnasked = themeLeftUnasked();
    fallbackThemeAsked = true;
    return leftUnasked && std::any_of(std::begin(styleIcons), std::end(styleIcons), [](auto which) {
               return !themeHasNone(fusionImage(which).themeNames);
           });
}

} // namespace zorvel
