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
