// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowicon.h"

#include "pngimage.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace zorvel {

namespace {

// The same images as the installed icon theme's, so that the frame, the taskbar and Alt+Tab each take the
// size they draw instead of scaling one.
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Reads each image when it is first drawn, as Qt's own engine does for QIcon::addFile, but with its format
// named.
class PngSizesEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = sideFor(size);
        QPixmap &image = m_images[side];
        if (image.isNull())
            image = readPng(u":/icons/zorvel-%1.png"_s.arg(side));
        const int shown = std::min({side, size.width(), size.height()});
        return shown == side ? image
                             : image.scaled(shown, shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int shown = std::min({sideFor(size), size.width(), size.height()});
        return {shown, shown};
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> all;
        for (const int side : sizes)
            all.append({side, side});
        return all;
    }

    QIconEngine *clone() const override { return new PngSizesEngine(*this); }
    QString key() const override { return u"zorvel-png-sizes"_s; }

private:
    // The smallest image that covers the size, else the largest.
    static int sideFor(const QSize &size)
    {
        for (const int side : sizes) {
            if (side >= size.width() && side >= size.height())
                return side;
        }
        return std::end(sizes)[-1];
    }

    std::map<int, QPixmap> m_images;
};

} // namespace

QIcon windowIcon()
{
    return QIcon(new PngSizesEngine);
}

} // namespace zorvel
