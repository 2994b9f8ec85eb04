// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandedframestyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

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

} // namespace

void BandedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto draw = [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); };
    if (element == PE_FrameGroupBox)
        drawInBands(painter, option->rect, draw);
    else
        draw();
}

void useBandedFrames()
{
    QStyle *style = QApplication::style();
    if (qobject_cast<BandedFrameStyle *>(style) || style->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new BandedFrameStyle(style->name()));
}

} // namespace zorvel
