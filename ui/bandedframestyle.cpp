// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandedframestyle.h"

#include "qtimages.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace zorvel {

namespace {

// Below the number of lines at which the raster engine starts sharing out a fill.
constexpr int bandHeight = 16;

template<class Draw> void drawInBands(QPainter *painter, const QRect &rect, Draw draw)
{
    for (int top = rect.top(); top <= rect.bottom(); top += bandHeight) {
        painter->save();
        painter->setClipRect(QRect(rect.left(), top, rect.width(), bandHeight), Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

// Fewer rows than the raster engine shares out for a long line, in device pixels.
constexpr int imageBandHeight = 64;

// Draws a vertical scroll bar band by band, each band into an image of its own whose edge cuts Fusion's
// long lines: drawn under a clip instead, the bar comes out different. Put together, the bands are the
// bar as Fusion draws it whole.
template<class Draw> void drawInImageBands(QPainter *painter, const QRect &whole, Draw draw)
{
    const qreal ratio = painter->device()->devicePixelRatioF();
    const int step = std::max(1, int(imageBandHeight / ratio));
    for (int top = whole.top(); top <= whole.bottom(); top += step) {
        const QRect band(whole.left(), top, whole.width(), std::min(step, whole.bottom() + 1 - top));
        QImage image((QSizeF(band.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter bandPainter(&image);
        bandPainter.translate(-band.topLeft());
        draw(&bandPainter);
        bandPainter.end();
        painter->drawImage(band.topLeft(), image);
    }
}

// Fusion's frame image.
const QPixmap &groupBoxImage()
{
    static const QPixmap image = qtImage(u"fusion_groupbox");
    return image;
}

// Fusion's space above the frame, under the title.
constexpr int groupBoxTopMargin = 3;

} // namespace

void BandedFrameStyle::drawGroupBoxFrame(const QStyleOption *option, QPainter *painter,
                                         const QWidget *widget) const
{
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const int top = box && !box->isCheckable() && box->title().isEmpty()
                        ? groupBoxTopMargin
                        : std::max(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()) +
                              groupBoxTopMargin;
    qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), groupBoxImage());
}

void BandedFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    // Cut across a horizontal bar, Fusion's outlines come out different; the window shows none.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control == CC_ScrollBar && bar && bar->orientation == Qt::Vertical) {
        drawInImageBands(painter, option->rect, [&](QPainter *bandPainter) {
            QProxyStyle::drawComplexControl(control, option, bandPainter, widget);
        });
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

void BandedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (element == PE_FrameGroupBox)
        drawInBands(painter, option->rect, [&] { drawGroupBoxFrame(option, painter, widget); });
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void useBandedFrames()
{
    QStyle *style = QApplication::style();
    if (qobject_cast<BandedFrameStyle *>(style) || style->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new BandedFrameStyle(style->name()));
}

} // namespace zorvel
