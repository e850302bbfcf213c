#include "core/pagesetup.h"

#include "core/pixels.h"
#include "core/ribbonpainter.h"

#include <QPainter>

#include <algorithm>

namespace {

// Whole millimetres of paper for a ribbon side, truncated toward zero; a rate
// of 0 or a huge quotient saturates instead of overflowing.
int paperMillimetres(int pixels, double pixelsPerMm)
{
    return saturateToInt(double(pixels) / pixelsPerMm);
}

// Qt keeps page sizes in whole points and device pixels; a side beyond the
// canvas limit in either would overflow them, and no paper is that long.
bool paperSideFits(int millimetres, int resolution)
{
    const double perMm = std::max(72, resolution) / 25.4;
    return double(millimetres) * perMm <= double(MaxCanvasPixels);
}

} // namespace

RibbonPageCheck ribbonPage(int ribbonWidthPx, int ribbonHeightPx, double pixelRate, double pixelRateH,
                           int resolution, RibbonPage *page)
{
    page->widthMm = paperMillimetres(ribbonHeightPx, pixelRateH);
    page->heightMm = paperMillimetres(ribbonWidthPx, pixelRate);
    if (ribbonWidthPx <= 0 || ribbonHeightPx <= 0 || page->widthMm <= 0 || page->heightMm <= 0)
        return RibbonPageCheck::Empty;
    if (!canvasFits(ribbonWidthPx, ribbonHeightPx) || !paperSideFits(page->widthMm, resolution)
        || !paperSideFits(page->heightMm, resolution))
        return RibbonPageCheck::TooLarge;
    return RibbonPageCheck::Fits;
}

void scaleToRibbonRates(QPainter &painter, const QPaintDevice &device, double pixelRate, double pixelRateH)
{
    const double sx = device.logicalDpiX() / 25.4 / pixelRate;
    const double sy = device.logicalDpiY() / 25.4 / pixelRateH;
    if (sx != 1.0 || sy != 1.0)
        painter.scale(sx, sy);
}
