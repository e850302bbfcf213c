#ifndef RIBBONPAINTER_H
#define RIBBONPAINTER_H

#include "core/ribbonlayout.h"

#include <QImage>
#include <QPointF>
#include <QRgb>

class QPainter;

enum class RenderKind { Preview, Printer };

const QRgb CanvasWhite = 0xFFFFFFFF;
const QRgb PreviewInk = 0xFFC09E6B; // tan
const QRgb PrinterInk = 0xFF000000;

// The largest canvas a render allocates: 2^30 pixels, 128 MiB in one bit per
// pixel (a 100 m ribbon 29 cm high at 3.7 px/mm). Past it the ribbon is not
// composed and the preview stays empty.
const qint64 MaxCanvasPixels = qint64(1) << 30;

bool canvasFits(int width, int height);

// The two-colour canvas of a render, cleared to white; a null image when the
// size is 0 or less or beyond MaxCanvasPixels. A previous canvas of the same
// size that nothing else shares is cleared and used again: the same image,
// without the cost of fresh pages.
QImage makeRibbonCanvas(int width, int height, RenderKind kind, QImage &&previous = QImage());

// Width of one border tile for a strip of height S: (picture width x S) /
// picture height; 0 when the picture cannot serve.
qint64 borderTileWidth(const QImage &border, int stripHeight);

// Where a picture's top-left corner goes; false when its placement index
// selects nothing.
bool picturePosition(const RibbonGeometry &g, int block, QPointF *position);

struct PreviewDecoration
{
    QImage border;     // cenefa picture, null when there is no strip to draw
    int maxDriver = 0; // centimetres
    double pixelRate = 0;

    auto members() const
    {
        const auto &[strip, limit, rate] = *this;
        return std::make_tuple(strip.cacheKey(), limit, rate);
    }
};

// Sets the painter up and draws the ribbon; the strips and the limit mark
// only on a preview. The painter is left active. On an image wider or
// higher than Qt's raster engine reaches (32767 pixels), an untransformed,
// unclipped painter's drawing is done tile by tile over the image's bits, so
// that all of it shows; any other painter is drawn on as it is.
void drawRibbon(QPainter &painter, const RibbonGeometry &g, RenderKind kind,
                const PreviewDecoration &decoration);

// The preview of a laid-out ribbon: its two-colour canvas with the strips,
// text, pictures and limit mark drawn; a null image when the ribbon has no
// canvas (see makeRibbonCanvas, which may take over `previous`).
QImage composePreviewCanvas(const RibbonGeometry &g, const PreviewDecoration &decoration,
                            QImage &&previous = QImage());

// The preview's decoration in a working folder: its cenefa.png when the
// ribbon has a border strip, and the driver's limit.
PreviewDecoration previewDecoration(const QString &folder, double borderCm, int maxDriver, double pixelRate);

#endif // RIBBONPAINTER_H
