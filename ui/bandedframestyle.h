// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace zorvel {

// Qt's raster engine hands a fill of more than a few dozen lines to its thread pool when each line needs
// more than a copy, and a line of about a hundred pixels likewise. The Fusion style draws a group box's
// frame by stretching one small image over it, and a scroll bar with lines along its length, so the main
// window's first paint would start a handful of threads for its two frames and for a list's scroll bar.
// Drawn in bands of fewer lines, they come out the same, painted on the window's thread alone: the frames
// from the image built in, the vertical scroll bars band by band into images of their own.
class BandedFrameStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    // As Fusion draws it, from the same image.
    void drawGroupBoxFrame(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
};

// Puts the style over the application's own where that is Fusion; any other style is left as it is.
void useBandedFrames();

} // namespace zorvel
