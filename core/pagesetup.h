#ifndef PAGESETUP_H
#define PAGESETUP_H

class QPainter;
class QPaintDevice;

// The paper of one ribbon in whole millimetres: its width is the ribbon's
// height and its height the ribbon's length (the page is then turned).
struct RibbonPage
{
    int widthMm = 0;
    int heightMm = 0;
};

enum class RibbonPageCheck { Fits, Empty, TooLarge };

// The paper for a ribbon laid out at the given rates, each side truncated
// to whole millimetres. Empty: a side of 0 or less; TooLarge: a canvas or a
// paper side past what can be composed at the printer's resolution.
RibbonPageCheck ribbonPage(int ribbonWidthPx, int ribbonHeightPx, double pixelRate, double pixelRateH,
                           int resolution, RibbonPage *page);

// Makes one ribbon pixel 1/pixelRate mm along and 1/pixelRateH mm across on
// the device, whatever its own pixels are; nothing is changed where they
// already agree.
void scaleToRibbonRates(QPainter &painter, const QPaintDevice &device, double pixelRate, double pixelRateH);

#endif // PAGESETUP_H
