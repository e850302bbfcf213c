#include "core/ribbonpainter.h"

#include "core/picturecache.h"
#include "core/pixels.h"
#include "core/rendershortcuts.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Pre-scaling a picture beyond this many pixels would allocate far more than
// the canvas can show; such pictures are scaled by the painter instead, which
// only samples what lands on the canvas.
const qint64 MaxScaledPixels = qint64(1) << 24;

// Qt's raster engine draws only within the first 32767 columns and rows of
// an image (its spans hold 16-bit coordinates): past them nothing shows. A
// larger image is drawn on tile by tile, each tile a view over the image's
// own bits, small enough for the engine.
const int RasterReach = 32767;
// A multiple of 8: each tile's rows start on a whole byte of a one-bit row.
const int TileSide = 32000;

// What the drawing has set on a painter, for a tile's painter to draw alike.
void takeState(QPainter &to, const QPainter &from)
{
    to.setRenderHints(to.renderHints(), false);
    to.setRenderHints(from.renderHints(), true);
    to.setFont(from.font());
    to.setPen(from.pen());
    to.setBrush(from.brush());
    to.setBackground(from.background());
    to.setBackgroundMode(from.backgroundMode());
    to.setCompositionMode(from.compositionMode());
    to.setOpacity(from.opacity());
    to.setLayoutDirection(from.layoutDirection());
}

// The painter's image when it lies beyond the engine's reach and the
// painter is neither transformed nor clipped; null otherwise.
QImage *tiledCanvas(QPainter &p)
{
    auto *canvas = dynamic_cast<QImage *>(p.device());
    if (!canvas || (canvas->width() <= RasterReach && canvas->height() <= RasterReach)
        || p.deviceTransform().type() != QTransform::TxNone || p.hasClipping())
        return nullptr;
    return canvas;
}

// Runs draw on the painter; or, on a tiled canvas, once for each tile that
// `area` (ribbon pixels, holding all that draw may paint) meets, on a painter
// over that tile translated to ribbon pixels. Tiles do not overlap, so each
// pixel is drawn on once.
template <typename Draw>
void drawInTiles(QPainter &p, const QRectF &area, const Draw &draw)
{
    QImage *canvas = tiledCanvas(p);
    if (!canvas) {
        draw(p);
        return;
    }
    const int W = canvas->width(), H = canvas->height();
    // An axis within reach is not cut.
    const int tileW = W <= RasterReach ? W : TileSide;
    const int tileH = H <= RasterReach ? H : TileSide;
    const auto clamped = [](double v, int end) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, double(end)); };
    const double left = clamped(std::floor(area.left()), W), right = clamped(std::ceil(area.right()), W);
    const double top = clamped(std::floor(area.top()), H), bottom = clamped(std::ceil(area.bottom()), H);
    if (left >= right || top >= bottom)
        return;
    const int depth = canvas->depth();
    for (int y0 = int(top) / tileH * tileH; y0 < bottom; y0 += tileH) {
        for (int x0 = int(left) / tileW * tileW; x0 < right; x0 += tileW) {
            QImage tile(canvas->scanLine(y0) + qint64(x0) * depth / 8, std::min(tileW, W - x0),
                        std::min(tileH, H - y0), canvas->bytesPerLine(), canvas->format());
            if (canvas->colorCount() > 0)
                tile.setColorTable(canvas->colorTable());
            // Fonts take their pixel size from the device.
            tile.setDotsPerMeterX(canvas->dotsPerMeterX());
            tile.setDotsPerMeterY(canvas->dotsPerMeterY());
            QPainter tp(&tile);
            takeState(tp, p);
            tp.translate(-x0, -y0);
            draw(tp);
            tp.end();
        }
    }
}

// The whole ribbon, for drawings that find their own visible part.
QRectF everywhere()
{
    const double far = 1e18;
    return QRectF(-far, -far, 2 * far, 2 * far);
}

// ORs nBits bits of src (from its first bit) into dst from bit dstBit on,
// most significant bit first as in Format_Mono.
void orBits(uchar *dst, qint64 dstBit, const uchar *src, qint64 nBits)
{
    const int shift = int(dstBit & 7);
    uchar *d = dst + (dstBit >> 3);
    const qint64 whole = nBits >> 3;
    for (qint64 j = 0; j < whole; ++j) {
        d[j] |= uchar(src[j] >> shift);
        if (shift)
            d[j + 1] |= uchar(src[j] << (8 - shift));
    }
    if (const int rest = int(nBits & 7)) {
        const uchar b = src[whole] & uchar(0xFF << (8 - rest));
        d[whole] |= uchar(b >> shift);
        if (shift)
            d[whole + 1] |= uchar(b << (8 - shift));
    }
}

// The strips drawn tile by tile on a white two-colour canvas come out as one
// row of tiles repeated: each tile is painted once onto a white tile-sized
// canvas, with the same blending and colour reduction, and its bits are
// copied along the ribbon. Returns false where that does not hold (strips
// that overlap, a transformed painter, another device).
bool copyBorderStrips(QPainter &p, const QImage &tile, int S, int H)
{
    auto *canvas = dynamic_cast<QImage *>(p.device());
    if (!canvas || canvas->format() != QImage::Format_Mono || p.transform().type() != QTransform::TxNone
        || p.hasClipping())
        return false;
    const int T = tile.width();
    const int tileHeight = tile.height();
    const int bottom = H - S;
    if (bottom < tileHeight)
        return false;

    QImage bits(T, tileHeight, QImage::Format_Mono);
    if (bits.isNull())
        return false;
    bits.setColorTable(canvas->colorTable());
    bits.fill(0);
    QPainter tilePainter(&bits);
    tilePainter.drawImage(0, 0, tile);
    tilePainter.end();

    const qint64 width = canvas->width();
    const qint64 rowBytes = (width + 7) / 8;
    // A canvas may hold fewer rows than the ribbon; the painter would cut
    // the strips there.
    const int rows = std::min(H, canvas->height());
    // A plain buffer of known size: a QByteArray's data() may, as far as the
    // compiler can tell, be the shared empty array, and it warns of writes
    // past it.
    std::vector<uchar> row(size_t(rowBytes + 8));
    for (int y = 0; y < tileHeight && y < rows; ++y) {
        std::fill(row.begin(), row.end(), uchar(0));
        uchar *out = row.data();
        orBits(out, 0, bits.constScanLine(y), std::min<qint64>(T, width));
        // Doubling keeps the run a whole number of tiles long.
        for (qint64 built = T; built < width;) {
            const qint64 n = std::min(built, width - built);
            orBits(out, built, out, n);
            built += n;
        }
        if (const int spare = int(rowBytes * 8 - width))
            out[rowBytes - 1] &= uchar(0xFF << spare);
        std::memcpy(canvas->scanLine(y), out, size_t(rowBytes));
        if (bottom + y < rows)
            std::memcpy(canvas->scanLine(bottom + y), out, size_t(rowBytes));
    }
    return true;
}

// The eight bits of a Format_Mono row from bit `start` on (which may lie
// before or past the row's bits: those read as 0).
uchar bitsFrom(const uchar *row, qint64 start, qint64 rowBits)
{
    if (start >= 0 && start + 8 <= rowBits) {
        const uchar *b = row + (start >> 3);
        const int shift = int(start & 7);
        return shift ? uchar((b[0] << shift) | (b[1] >> (8 - shift))) : b[0];
    }
    uchar v = 0;
    for (int i = 0; i < 8; ++i) {
        const qint64 at = start + i;
        if (at >= 0 && at < rowBits && (row[at >> 3] & (0x80 >> (at & 7))))
            v |= uchar(0x80 >> i);
    }
    return v;
}

// A picture drawn on the two-colour canvas turns each pixel it covers into
// what that pixel would become over index 0 or over index 1, whichever the
// canvas holds there; with both answers prepared once, drawing it is a merge
// of bits. Returns false where that does not hold (a transformed or clipped
// painter, another device or composition).
bool mergeReducedPicture(QPainter &p, const QImage &picture, const QSize &size, const QPointF &at)
{
    auto *canvas = dynamic_cast<QImage *>(p.device());
    if (!canvas || canvas->format() != QImage::Format_Mono || p.deviceTransform().type() != QTransform::TxNone
        || p.hasClipping() || p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0
        || at.x() != std::floor(at.x()) || at.y() != std::floor(at.y()))
        return false;
    const PictureCache::Reduced r = PictureCache::reduced(picture, size, canvas->colorTable());
    if (r.overIndex0.isNull())
        return false;
    const qint64 x = qint64(at.x()), y = qint64(at.y());
    const qint64 W = canvas->width(), H = canvas->height();
    const qint64 left = std::max<qint64>(x, 0), right = std::min<qint64>(x + size.width(), W);
    const qint64 top = std::max<qint64>(y, 0), bottom = std::min<qint64>(y + size.height(), H);
    if (left >= right || top >= bottom)
        return true; // wholly off the canvas
    for (qint64 row = top; row < bottom; ++row) {
        uchar *d = canvas->scanLine(int(row));
        const uchar *r0 = r.overIndex0.constScanLine(int(row - y));
        const uchar *r1 = r.overIndex1.constScanLine(int(row - y));
        for (qint64 byte = left >> 3; byte <= (right - 1) >> 3; ++byte) {
            const qint64 first = std::max(byte * 8, left), last = std::min(byte * 8 + 8, right);
            const uchar mask = uchar((0xFF >> (first - byte * 8)) & (0xFF << (byte * 8 + 8 - last)));
            const uchar over0 = bitsFrom(r0, byte * 8 - x, size.width());
            const uchar over1 = bitsFrom(r1, byte * 8 - x, size.width());
            const uchar merged = uchar((d[byte] & over1) | (~d[byte] & over0));
            d[byte] = uchar((d[byte] & ~mask) | (merged & mask));
        }
    }
    return true;
}

void drawBorderStrips(QPainter &p, const QImage &border, int S, int ribbonWidth, int H)
{
    const qint64 T = borderTileWidth(border, S);
    if (T <= 0 || ribbonWidth <= 0)
        return;
    const double factor = double(T) / border.width();
    const qint64 tileHeight = std::llround(factor * border.height());
    if (tileHeight <= 0)
        return;
    QBrush brush;
    // Divided rather than multiplied: both reach 2^31 and more.
    if (T <= MaxScaledPixels / tileHeight) {
        const QImage tile = border.scaledToWidth(int(T), Qt::FastTransformation);
        if (copyBorderStrips(p, tile, S, H))
            return;
        brush.setTextureImage(tile);
    } else {
        brush.setTextureImage(border);
        brush.setTransform(QTransform::fromScale(factor, factor));
    }
    // Tiles at x = 0, T, 2T, ...: one texture fill per strip covers them all,
    // however many there are.
    const double visibleHeight = std::min<double>(double(tileHeight), std::abs(double(H)) + 1.0);
    drawInTiles(p, everywhere(), [&](QPainter &tp) {
        for (const double top : {0.0, double(H) - S}) {
            tp.setBrushOrigin(QPointF(0, top));
            tp.fillRect(QRectF(0, top, ribbonWidth, visibleHeight), brush);
        }
    });
}

int alignmentFor(int position)
{
    switch (position) {
    case 0: return Qt::AlignLeft;
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight;
    default: return -1;
    }
}

void drawHorizontalLine(QPainter &p, const RibbonGeometry &g, const TextLineGeometry &line)
{
    const int flags = alignmentFor(line.position);
    if (flags < 0)
        return;
    const double top = double(g.border) + line.offset + line.adjust;
    const QRectF box(g.picture1.blockWidth, top, g.textWidth, line.lineHeight);
    // Text that fits its box is not clipped, and a glyph may overhang the
    // laid-out text, never by a whole line height.
    const double margin = std::max(line.lineHeight, 1);
    QRectF area = box.adjusted(-margin, -margin, margin, margin);
    // A long ribbon's text box spans many tiles, its text only a few; large
    // glyphs are filled as outlines, at a cost in every tile they are given to.
    if (tiledCanvas(p))
        area &= p.boundingRect(box, flags, line.text).adjusted(-margin, -margin, margin, margin);
    drawInTiles(p, area, [&](QPainter &tp) { tp.drawText(box, flags, line.text); });
}

// Each character is turned a quarter turn counter-clockwise; they follow each
// other along x at intervals of the line height.
void drawVerticalLine(QPainter &p, const RibbonGeometry &g)
{
    const TextLineGeometry &line = g.line1;
    const qint64 h = line.lineHeight;
    const qint64 x0 = g.picture1.blockWidth;
    const qint64 y0 = qint64(g.border) + line.offset + line.adjust;
    const QFontMetrics fm(line.font);
    const int count = line.text.size();
    // A turned glyph spans [x - h, x + h] at most; the characters outside the
    // device draw nothing, so only the visible run is walked. The device is
    // taken in the ribbon's pixels: a printer's scale makes it longer or
    // shorter than its own.
    int first = 0, last = count;
    bool invertible = false;
    const QTransform toRibbon = p.combinedTransform().inverted(&invertible);
    const QRectF visible = toRibbon.mapRect(QRectF(p.viewport()));
    if (h > 0 && invertible && std::isfinite(visible.left()) && std::isfinite(visible.right())) {
        first = int(std::clamp(std::floor((visible.left() - double(x0)) / double(h)) - 2, 0.0, double(count)));
        last = int(std::clamp(std::ceil((visible.right() - double(x0)) / double(h)) + 2, 0.0, double(count)));
    }
    for (int i = first; i < last; ++i) {
        const QString ch(line.text.at(i));
        const double x = double(x0 + (i + 1) * h);
        const double y = double(fm.horizontalAdvance(ch) + 2 * y0);
        p.save();
        p.translate(x, y);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), ch);
        p.restore();
    }
}

void drawPicture(QPainter &p, const RibbonGeometry &g, int block, RenderKind kind)
{
    const PictureGeometry &pic = block == 1 ? g.picture1 : g.picture2;
    if (!pic.drawn || pic.image.isNull() || pic.width <= 0 || pic.height <= 0)
        return;
    QPointF at;
    if (!picturePosition(g, block, &at))
        return;
    const QRectF target(at, QSizeF(pic.width, pic.height));
    const QRectF area = target.adjusted(-1, -1, 1, 1);
    if (kind == RenderKind::Printer) {
        // Paper takes the picture's own pixels: the device scales them
        // smoothly, at its own resolution, and a PDF keeps them exactly
        // instead of re-compressing them as JPEG.
        drawInTiles(p, area, [&](QPainter &tp) {
            tp.save();
            tp.setRenderHint(QPainter::SmoothPixmapTransform, true);
#if QT_VERSION >= QT_VERSION_CHECK(5, 13, 0)
            tp.setRenderHint(QPainter::LosslessImageRendering, true);
#endif
            tp.drawImage(target, pic.image);
            tp.restore();
        });
    } else if (qint64(pic.width) * pic.height <= MaxScaledPixels) {
        if (renderShortcuts() && mergeReducedPicture(p, pic.image, QSize(pic.width, pic.height), at))
            return;
        const QImage scaled = pic.image.scaled(pic.width, pic.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        drawInTiles(p, area, [&](QPainter &tp) { tp.drawImage(at, scaled); });
    } else {
        drawInTiles(p, area, [&](QPainter &tp) { tp.drawImage(target, pic.image); });
    }
}

void drawLimitMark(QPainter &p, const RibbonGeometry &g, const PreviewDecoration &d)
{
    const double limit = double(d.maxDriver) * 10.0 * d.pixelRate;
    if (!(g.width > limit))
        return;
    const double x = saturateToInt(d.pixelRate * (double(d.maxDriver) * 10.0));
    p.setPen(QPen(QBrush(Qt::red), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(QBrush(Qt::red));
    const QLineF mark(x, g.height - 1.0, x - 1.0, 0);
    // The pen's width and square caps reach a few pixels round the line.
    drawInTiles(p, QRectF(mark.p2(), mark.p1()).normalized().adjusted(-4, -4, 4, 4),
                [&](QPainter &tp) { tp.drawLine(mark); });
}

} // namespace

bool canvasFits(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * height <= MaxCanvasPixels;
}

QImage makeRibbonCanvas(int width, int height, RenderKind kind, QImage &&previous)
{
    if (!canvasFits(width, height))
        return QImage();
    const bool reuse = previous.size() == QSize(width, height) && previous.format() == QImage::Format_Mono
        && previous.isDetached();
    QImage canvas = reuse ? std::move(previous) : QImage(width, height, QImage::Format_Mono);
    previous = QImage();
    if (canvas.isNull())
        return canvas;
    canvas.setColorTable({CanvasWhite, kind == RenderKind::Preview ? PreviewInk : PrinterInk});
    canvas.fill(0);
    return canvas;
}

qint64 borderTileWidth(const QImage &border, int stripHeight)
{
    if (border.isNull() || border.height() <= 0 || stripHeight <= 0)
        return 0;
    return qint64(border.width()) * stripHeight / border.height();
}

bool picturePosition(const RibbonGeometry &g, int block, QPointF *position)
{
    const PictureGeometry &pic = block == 1 ? g.picture1 : g.picture2;
    const qint64 sp1 = g.picture1.blockWidth;
    const qint64 start = block == 1 ? 0 : sp1 + g.textWidth;
    qint64 x;
    switch (pic.situation) {
    case 0: x = start; break;
    case 1: x = start + (qint64(pic.blockWidth) - pic.width) / 2; break;
    case 2: x = start + qint64(pic.blockWidth) - pic.width; break;
    default: return false;
    }
    *position = QPointF(double(x), double(qint64(g.border) + pic.adjust));
    return true;
}

void drawRibbon(QPainter &p, const RibbonGeometry &g, RenderKind kind, const PreviewDecoration &d)
{
    const bool preview = kind == RenderKind::Preview;
    // Each pixel of the two-colour canvas ends up one colour or the other, so
    // grey edges are wasted work: large text is filled as outlines, and
    // without antialiasing that costs a quarter of the time.
    if (preview)
        p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(g.line1.font);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setBrush(QBrush(Qt::white));
    p.setPen(preview ? QPen(QColor::fromRgba(PreviewInk)) : QPen(Qt::black));

    if (preview && !d.border.isNull())
        drawBorderStrips(p, d.border, g.border, g.width, g.height);

    if (g.vertical) {
        drawInTiles(p, everywhere(), [&](QPainter &tp) { drawVerticalLine(tp, g); });
    } else {
        drawHorizontalLine(p, g, g.line1);
        if (g.twoLines) {
            p.setFont(g.line2.font);
            drawHorizontalLine(p, g, g.line2);
        }
    }

    drawPicture(p, g, 1, kind);
    drawPicture(p, g, 2, kind);

    if (preview)
        drawLimitMark(p, g, d);
}

QImage composePreviewCanvas(const RibbonGeometry &g, const PreviewDecoration &decoration, QImage &&previous)
{
    QImage canvas = makeRibbonCanvas(g.width, g.height, RenderKind::Preview, std::move(previous));
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    drawRibbon(painter, g, RenderKind::Preview, decoration);
    painter.end();
    return canvas;
}

PreviewDecoration previewDecoration(const QString &folder, double borderCm, int maxDriver, double pixelRate)
{
    PreviewDecoration decoration;
    if (borderCm > 0)
        decoration.border = PictureCache::picture(folder + QStringLiteral("/cenefa.png"));
    decoration.maxDriver = maxDriver;
    decoration.pixelRate = pixelRate;
    return decoration;
}
