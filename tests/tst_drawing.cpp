/*
 * Checks how a ribbon is drawn: the canvas, the border strips, the place of text and pictures, the
 * mark at the driver's limit, and drawing past the columns and rows that Qt's raster engine
 * reaches. Most tests fill a RibbonInput, let layoutRibbon turn it into a geometry and pass that
 * to drawRibbon. The result is read either from the pixels of a one-bit canvas or from the
 * operations noted by a RecordingDevice, which gives exact positions. The last tests go through
 * MainWindow instead, and rely on initTestCase having made a temporary folder with a border
 * picture the current one.
 */
#include "app/mainwindow.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "ui_mainwindow.h"

#include "recordingdevice.h"
#include "windowhelpers.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

namespace {

// Both lines share one family, so the rows differ only in what they set themselves. Where DejaVu
// Sans is not installed the first family serves, and with no fonts at all value(0) gives an empty
// name instead of failing.
RibbonInput baseInput()
{
    RibbonInput in;
    const QStringList families = QFontDatabase().families();
    in.line1.family = families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans") : families.value(0);
    in.line2.family = in.line1.family;
    return in;
}

// Looks at the palette index and not the colour, so it holds for both kinds of render: index 0 is
// white and index 1 is the ink, whatever its colour.
bool inked(const QImage &canvas, int x, int y)
{
    return canvas.pixelIndex(x, y) == 1;
}

// The range is half open: toY itself is not looked at, and an empty range counts as not inked.
bool columnInked(const QImage &canvas, int x, int fromY, int toY)
{
    for (int y = fromY; y < toY; ++y)
        if (inked(canvas, x, y))
            return true;
    return false;
}

// The painter is ended before the canvas is returned, so the image is no longer being painted on
// when it leaves the function.
QImage paintPreview(const RibbonGeometry &g, const PreviewDecoration &d)
{
    QImage canvas = makeRibbonCanvas(g.width, g.height, RenderKind::Preview);
    QPainter p(&canvas);
    drawRibbon(p, g, RenderKind::Preview, d);
    p.end();
    return canvas;
}

// The part `area` of the preview, painted on a canvas of that size by a
// painter translated there.
QImage paintPreviewPart(const RibbonGeometry &g, const PreviewDecoration &d, const QRect &area)
{
    QImage canvas = makeRibbonCanvas(area.width(), area.height(), RenderKind::Preview);
    QPainter p(&canvas);
    // At the origin no translation is set, so the painter is in the same state as in paintPreview.
    // For an area at (20000, 0), ribbon column 20000 lands on column 0 of the part.
    if (area.topLeft() != QPoint(0, 0))
        p.translate(-area.topLeft());
    drawRibbon(p, g, RenderKind::Preview, d);
    p.end();
    return canvas;
}

// The first pixel where `part` differs from the canvas's pixels from `at` on
// (at.x() a multiple of 8, so that the rows' bytes line up), or (-1, -1).
QPoint firstDifference(const QImage &canvas, const QImage &part, const QPoint &at)
{
    // The width is rounded up to whole bytes: a part 20 pixels wide takes 3, the last of which
    // holds 4 pixels.
    const int bytes = (part.width() + 7) / 8;
    for (int y = 0; y < part.height(); ++y) {
        const uchar *c = canvas.constScanLine(at.y() + y) + at.x() / 8;
        const uchar *r = part.constScanLine(y);
        for (int b = 0; b < bytes; ++b) {
            const int bits = std::min(8, part.width() - 8 * b);
            // The mask drops the padding after the last pixel, whose content is not defined. With
            // 4 pixels left it is 0xF0, because Format_Mono keeps the leftmost pixel in the
            // highest bit. The same bit order lets 0x80 shifted by bit stand for the pixel at that
            // offset below.
            const uchar diff = uchar((c[b] ^ r[b]) & (0xFF << (8 - bits)));
            if (diff)
                for (int bit = 0; bit < 8; ++bit)
                    if (diff & (0x80 >> bit))
                        return QPoint(at.x() + 8 * b + bit, at.y() + y);
        }
    }
    return QPoint(-1, -1);
}

bool inkIn(const QImage &canvas, const QRect &area)
{
    // The area is cut to the canvas first, so callers may pass rectangles that stick out. One that
    // lies wholly outside becomes empty, the loops do not run and the answer is false.
    const QRect r = area & canvas.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (inked(canvas, x, y))
                return true;
    return false;
}

// Dark and white squares of 7 pixels: ink in every column and row.
QImage checkerPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, (x / 7 + y / 7) % 2 ? qRgb(255, 255, 255) : qRgb(20, 10, 40));
    return picture;
}

// Colour and opacity both change from pixel to pixel, which puts blending and the reduction to two
// colours to work and gives the comparisons a pattern that shows a shift.
QImage translucentPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 7 % 256, y * 8 % 256, (x * y) % 256, (x + y) * 5 % 256));
    return picture;
}

// How far Qt's raster engine draws on an image, in columns and rows.
const int RasterReach = 32767;

// A border picture whose first tenth is dark, so each tile leaves an inked
// run where it starts.
QImage markedBorder(const QSize &size)
{
    QImage border(size, QImage::Format_ARGB32);
    border.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < qMax(1, size.width() / 10); ++x)
            border.setPixel(x, y, qRgb(0, 0, 0));
    return border;
}

} // namespace

// Lets a QVariant hold a RibbonInput, which QTest::addColumn and QFETCH need to carry one through
// a data table.
Q_DECLARE_METATYPE(RibbonInput)

class TestDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void canvas_data();
    void canvas();
    void borderTiles_data();
    void borderTiles();
    void borderCopiesMatchThePainter_data();
    void borderCopiesMatchThePainter();
    void unusableBorderDrawsNothing_data();
    void unusableBorderDrawsNothing();
    void verticalTextPositions();
    void horizontalAlignment_data();
    void horizontalAlignment();
    void picturePlacement_data();
    void picturePlacement();
    void limitMark_data();
    void limitMark();
    void drawingBeyondTheRasterReach_data();
    void drawingBeyondTheRasterReach();
    void printerRenderOnALongImage();

    void previewRender();
    void printerRenderDrawsOnlyTextAndPictures();
    void unpaintableCanvasShowsEmptyPreview_data();
    void unpaintableCanvasShowsEmptyPreview();

private:
    // Removed together with its content when the test object is destroyed, so the folder lasts
    // through all the tests.
    QTemporaryDir workDir;
};

// The window tests get their border picture from the current folder under the name cenefa.png, so
// the folder is changed and the picture saved before any window is built.
void TestDrawing::initTestCase()
{
    QVERIFY(workDir.isValid());
    QDir::setCurrent(workDir.path());
    QVERIFY(markedBorder(QSize(300, 100)).save(workDir.filePath(QStringLiteral("cenefa.png"))));
}

void TestDrawing::canvas_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("ink");

    QTest::newRow("preview") << int(RenderKind::Preview) << QSize(500, 80) << true << 0xFFC09E6Bu;
    QTest::newRow("printer") << int(RenderKind::Printer) << QSize(500, 80) << true << 0xFF000000u;
    QTest::newRow("width 0") << int(RenderKind::Preview) << QSize(0, 80) << false << 0u;
    QTest::newRow("negative height") << int(RenderKind::Preview) << QSize(10, -394) << false << 0u;
    // The limit is on the number of pixels, 2^30, and not on a side: 1048576 x 1025 is one row too
    // many, while 1048576 x 1024 in the next row still fits.
    QTest::newRow("past the limit") << int(RenderKind::Preview) << QSize(1 << 20, (1 << 10) + 1) << false << 0u;
    QTest::newRow("at the limit") << int(RenderKind::Printer) << QSize(1 << 20, 1 << 10) << true << 0xFF000000u;
}

void TestDrawing::canvas()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(bool, valid);
    const QImage c = makeRibbonCanvas(size.width(), size.height(), RenderKind(kind));
    // canvasFits and makeRibbonCanvas have to agree, since a caller may ask the first and then
    // count on the second.
    QCOMPARE(canvasFits(size.width(), size.height()), valid);
    QCOMPARE(!c.isNull(), valid);
    if (!valid)
        return;
    QCOMPARE(c.format(), QImage::Format_Mono);
    QCOMPARE(c.size(), size);
    QFETCH(uint, ink);
    QCOMPARE(c.colorTable(), (QVector<QRgb>{0xFFFFFFFF, ink}));
    // Cleared to index 0 (rows sampled: the largest canvas is 1 Gpx).
    for (int y = 0; y < c.height(); y += qMax(1, c.height() / 7))
        for (int x = 0; x < c.width(); x += qMax(1, c.width() / 1000))
            QCOMPARE(c.pixelIndex(x, y), 0);
    // The sampling steps can jump over the last pixel: with 1024 rows the step is 146 and the last
    // row visited is 1022.
    QCOMPARE(c.pixelIndex(c.width() - 1, c.height() - 1), 0);
}

void TestDrawing::borderTiles_data()
{
    QTest::addColumn<QSize>("borderSize");
    QTest::addColumn<int>("tile");
    // A tile keeps the picture's proportions at the strip's height: 37 x 300 / 100 = 111. In the
    // next row 37 x 50 / 200 = 9.25 gives 9.
    QTest::newRow("300 x 100, S 37") << QSize(300, 100) << 111;
    QTest::newRow("50 x 200, S 37") << QSize(50, 200) << 9;
}

void TestDrawing::borderTiles()
{
    QFETCH(QSize, borderSize);
    QFETCH(int, tile);
    RibbonInput in = baseInput();
    in.borderCm = 1; // S = 37
    // 555 px hold five tiles of 111 exactly, whereas tiles of 9 leave a cut one at the right end,
    // so both endings are covered.
    in.lengthCm = 15; // 555 px
    const RibbonGeometry g = layoutRibbon(in);
    QCOMPARE(g.border, 37);
    PreviewDecoration d;
    d.border = markedBorder(borderSize);
    // Puts the driver's limit at 37000 px, far past this ribbon, so no limit mark adds ink to the
    // columns examined.
    d.maxDriver = 1000;
    d.pixelRate = 3.7;
    QCOMPARE(borderTileWidth(d.border, g.border), qint64(tile));

    const QImage canvas = paintPreview(g, d);
    // Every canvas pixel of a strip is the pixel of the scaled tile it falls
    // in, the tiles starting at x = 0, T, 2T, ...
    const QImage scaled = d.border.scaledToWidth(tile, Qt::FastTransformation);
    // The tile's height follows from its whole-pixel width, so it can fall short of the strip: 9
    // px wide at 50 x 200 gives 36 rows, not 37.
    QCOMPARE(scaled.height(), qRound(double(tile) / borderSize.width() * borderSize.height()));
    // The lower strip starts one border height above the bottom edge, even where the tile is a row
    // shorter than that.
    const int bottom = g.height - g.border;
    for (int x = 0; x < g.width; ++x) {
        for (int y = 0; y < scaled.height(); ++y) {
            const bool dark = qGray(scaled.pixel(x % tile, y)) < 128;
            QCOMPARE(inked(canvas, x, y), dark);
            QCOMPARE(inked(canvas, x, bottom + y), dark);
        }
    }
    QVERIFY(columnInked(canvas, 0, 0, g.border));
    // The last column of a tile comes from the white part of the picture, so an inked one would
    // mean that the next tile starts too early.
    QVERIFY(!columnInked(canvas, tile - 1, 0, g.height));
    // Nothing between the strips: the text line is empty.
    for (int x = 0; x < g.width; x += tile)
        QVERIFY(!columnInked(canvas, x, scaled.height(), bottom));
}

void TestDrawing::borderCopiesMatchThePainter_data()
{
    QTest::addColumn<QImage>("border");
    QTest::addColumn<double>("cenefa");
    QTest::addColumn<double>("alto");

    QImage colours(97, 31, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba(x * 7 % 256, y * 8, (x * y) % 256, (x + y) * 5 % 256));
    QImage opaque = colours.convertToFormat(QImage::Format_RGB32);
    QTest::newRow("translucent colours") << colours << 0.7 << 0.0;
    QTest::newRow("opaque colours") << opaque << 1.3 << 0.0;
    QTest::newRow("strip as high as half the ribbon") << opaque << 2.0 << 4.0;
    // At a strip height of 37 px the tile is 37 x 9 / 300 = 1.11, so one pixel wide, the narrowest
    // that is still drawn.
    QTest::newRow("tall narrow picture") << colours.scaled(9, 300) << 1.0 << 0.0;
}

// Straight copies of the tile's bits must give what painting every tile
// gives; a clip makes the renderer paint them.
void TestDrawing::borderCopiesMatchThePainter()
{
    QFETCH(QImage, border);
    QFETCH(double, cenefa);
    QFETCH(double, alto);
    RibbonInput in = baseInput();
    in.borderCm = cenefa;
    in.heightCm = alto;
    in.lengthCm = 33.3;
    const RibbonGeometry g = layoutRibbon(in);
    PreviewDecoration d;
    d.border = border;
    d.maxDriver = 1000;
    d.pixelRate = 3.7;

    const QImage copied = paintPreview(g, d);
    QImage painted = makeRibbonCanvas(g.width, g.height, RenderKind::Preview);
    QPainter p(&painted);
    // The clip covers the whole canvas and so removes nothing from the drawing. Its presence alone
    // changes the way the strips are put there.
    p.setClipRect(painted.rect());
    drawRibbon(p, g, RenderKind::Preview, d);
    p.end();
    // Two blank canvases would also match, so some ink from the border has to be there before the
    // pixels are compared.
    QVERIFY(columnInked(copied, 0, 0, g.height) || columnInked(copied, 1, 0, g.height));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            QCOMPARE(inked(copied, x, y), inked(painted, x, y));
}

void TestDrawing::unusableBorderDrawsNothing_data()
{
    QTest::addColumn<QImage>("border");
    QTest::newRow("unreadable") << QImage();
    QTest::newRow("height 0") << QImage(10, 0, QImage::Format_ARGB32);
    // 37 x 1 / 500 is less than one pixel. The width comes out as 0, which stands for no usable
    // tile, and stepping along the ribbon by 0 would never end.
    QTest::newRow("tile narrower than a pixel") << markedBorder(QSize(1, 500));
}

void TestDrawing::unusableBorderDrawsNothing()
{
    QFETCH(QImage, border);
    RibbonInput in = baseInput();
    in.borderCm = 1;
    in.lengthCm = 20;
    const RibbonGeometry g = layoutRibbon(in);
    PreviewDecoration d;
    d.border = border;
    d.maxDriver = 1000;
    d.pixelRate = 3.7;
    QCOMPARE(borderTileWidth(border, g.border), qint64(0));
    const QImage canvas = paintPreview(g, d);
    // There is no text or picture either, so the whole height must stay white. Looking at each
    // seventh column is enough to meet strips that run the full length.
    for (int x = 0; x < g.width; x += 7)
        QVERIFY(!columnInked(canvas, x, 0, g.height));
}

void TestDrawing::verticalTextPositions()
{
    RibbonInput in = baseInput();
    in.orientation = 1;
    in.borderCm = 0.5;          // S = 18
    in.line1.text = QStringLiteral("AgW");
    in.line1.letterHeightCm = 1; // a small font keeps the run short
    in.line1.adjustMm = 2;       // a1 = trunc(7.4) = 7
    in.picture1.enabled = true;  // no picture: only its block, x0 = 37
    in.picture1.spaceCm = 1;
    const RibbonGeometry g = layoutRibbon(in);
    QCOMPARE(g.border, 18);
    QCOMPARE(g.line1.adjust, 7);
    QCOMPARE(g.picture1.blockWidth, 37);
    // Distance from the top edge to the line: the border, the line's own offset and its adjustment
    // of 7 px.
    const int y0 = g.border + g.line1.offset + g.line1.adjust;

    // The device notes each operation with its position and rotation, so the placement is checked
    // exactly, without reading glyph shapes from pixels.
    RecordingDevice device(QSize(2000, 400));
    QPainter p(&device);
    drawRibbon(p, g, RenderKind::Printer, PreviewDecoration());
    p.end();

    const QFontMetrics fm(g.line1.font);
    const int h = fm.height();
    QCOMPARE(g.line1.lineHeight, h);
    const QVector<DrawOp> texts = device.engine.of(DrawOp::Text);
    QCOMPARE(texts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString ch = in.line1.text.mid(i, 1);
        QCOMPARE(texts[i].text, ch);
        // Each letter is drawn on its own, one line height further right than the one before,
        // beginning one line height after the 37 px picture block. Turned by -90 degrees, a letter
        // runs upwards from its start, so adding its own advance makes letters of any width end at
        // the same height, 2 * y0.
        QCOMPARE(texts[i].at, QPointF(37 + (i + 1) * h, fm.horizontalAdvance(ch) + 2 * y0));
        QCOMPARE(qRound(texts[i].rotation), -90);
    }
}

void TestDrawing::horizontalAlignment_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("left") << 0;
    QTest::newRow("centre") << 1;
    QTest::newRow("right") << 2;
    // An index outside 0 to 2 has no alignment, and the line is then left out instead of falling
    // back to one of the three.
    QTest::newRow("no current item") << -1;
    QTest::newRow("unknown index") << 3;
}

void TestDrawing::horizontalAlignment()
{
    QFETCH(int, position);
    RibbonInput in = baseInput();
    in.lengthCm = 40;
    in.borderCm = 1;
    in.line1.text = QStringLiteral("Ana");
    in.line1.letterHeightCm = 3;
    in.line1.adjustMm = -1.5;
    in.line1.position = position;
    // Enabled without a picture, the block still takes up its space of 2 cm = 74 px, so the text
    // area begins at 74 and not at 0.
    in.picture1.enabled = true;
    in.picture1.spaceCm = 2; // sp1 = 74
    const RibbonGeometry g = layoutRibbon(in);

    RecordingDevice device(QSize(g.width, g.height));
    QPainter p(&device);
    drawRibbon(p, g, RenderKind::Printer, PreviewDecoration());
    p.end();
    const QVector<DrawOp> texts = device.engine.of(DrawOp::Text);
    if (position < 0 || position > 2) {
        QVERIFY(texts.isEmpty());
        return;
    }
    QCOMPARE(texts.size(), 1);
    const QFontMetricsF fm(g.line1.font);
    const double advance = fm.horizontalAdvance(in.line1.text);
    const double left = 74, top = g.border + g.line1.offset + g.line1.adjust;
    // Left puts the text at the area's start, right takes its advance from the area's end, and
    // centre halves what is left over.
    const double expectedX = position == 0 ? left : position == 2 ? left + g.textWidth - advance
                                                                  : left + (g.textWidth - advance) / 2;
    // One pixel of tolerance allows for rounding, as the text width is measured here in fractions
    // of a pixel.
    QVERIFY2(qAbs(texts[0].at.x() - expectedX) <= 1.0, qPrintable(QString::number(texts[0].at.x())));
    // Top-aligned, or centred in a box exactly one line high: the baseline is
    // one ascent below the box's top either way.
    QVERIFY(qAbs(texts[0].at.y() - (top + fm.ascent())) <= 1.0);
}

void TestDrawing::picturePlacement_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("expectedX"); // -1: not drawn

    // sp1 = 111, sp2 = 148, W = 500 - 111 - 148 = 241 (wait: fixed length 1850 px), F = 40
    const int sp1 = 111, sp2 = 148, W = 1850 - sp1 - sp2, F = 40;
    QTest::newRow("IMG-D left") << 1 << 0 << 0;
    // Both the expected value and the drawing work in whole pixels: (111 - 40) / 2 gives 35, not
    // 35.5.
    QTest::newRow("IMG-D centre") << 1 << 1 << (sp1 - F) / 2;
    QTest::newRow("IMG-D right") << 1 << 2 << sp1 - F;
    QTest::newRow("IMG-D no item") << 1 << -1 << -1;
    QTest::newRow("IMG-T left") << 2 << 0 << sp1 + W;
    // The second block follows the text area: 111 + 1591 + (148 - 40) / 2 = 1756.
    QTest::newRow("IMG-T centre") << 2 << 1 << sp1 + W + (sp2 - F) / 2;
    QTest::newRow("IMG-T right") << 2 << 2 << sp1 + W + sp2 - F;
    QTest::newRow("IMG-T unknown index") << 2 << 5 << -1;
}

void TestDrawing::picturePlacement()
{
    QFETCH(int, block);
    QFETCH(int, situation);
    QFETCH(int, expectedX);
    RibbonInput in = baseInput();
    in.lengthCm = 50; // 1850 px
    in.borderCm = 1;  // S = 37
    QImage picture(20, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // After the picture come its height in cm, the block's space in cm, the adjustment in mm and
    // the situation. A height of 80 / 37.0 cm is 80 px, which doubles the 20 x 40 picture to 40 x
    // 80. The block that a row does not test keeps situation 0 and so is always drawn.
    in.picture1 = {true, QStringLiteral("a.png"), picture, 80 / 37.0, 3, 2, block == 1 ? situation : 0, 0};
    in.picture2 = {true, QStringLiteral("b.png"), picture, 80 / 37.0, 4, -3, block == 2 ? situation : 0, 0};
    const RibbonGeometry g = layoutRibbon(in);
    QCOMPARE(g.picture1.width, 40);  // 20 x 80 / 40
    QCOMPARE(g.picture1.height, 80);

    RecordingDevice device(QSize(g.width, g.height));
    QPainter p(&device);
    drawRibbon(p, g, RenderKind::Printer, PreviewDecoration());
    p.end();
    const QVector<DrawOp> images = device.engine.of(DrawOp::Image);
    // With an index that has no place, only the other block's picture is left.
    QCOMPARE(images.size(), expectedX < 0 ? 1 : 2);
    if (expectedX < 0)
        return;
    // Picture 1 is drawn before picture 2, so the block number less one is the index of its
    // operation.
    const DrawOp &op = images[block - 1];
    const int b = block == 1 ? 7 : -11; // trunc(2 x 3.7), trunc(-3 x 3.7)
    // Vertically the picture starts below the border, moved by its adjustment: 37 + 7 = 44 for
    // block 1 and 37 - 11 = 26 for block 2.
    QCOMPARE(op.at, QPointF(expectedX, 37 + b));
    QCOMPARE(op.rect.size(), QSizeF(40, 80));
}

void TestDrawing::limitMark_data()
{
    QTest::addColumn<double>("lengthCm");
    QTest::addColumn<bool>("marked");
    // maxDriver 50 cm at 3.7 px/mm: the limit is 1850 px.
    QTest::newRow("exactly at the limit") << 50.0 << false;
    // 50.03 x 37 = 1851.11, so the ribbon is 1851 px wide, one more than the limit.
    QTest::newRow("one pixel past") << 50.03 << true;
    QTest::newRow("far past") << 80.0 << true;
}

void TestDrawing::limitMark()
{
    QFETCH(double, lengthCm);
    QFETCH(bool, marked);
    RibbonInput in = baseInput();
    in.lengthCm = lengthCm;
    const RibbonGeometry g = layoutRibbon(in);
    PreviewDecoration d;
    d.maxDriver = 50;
    d.pixelRate = 3.7;
    const QImage canvas = paintPreview(g, d);
    const int x = 1850;
    bool seen = false;
    // Looks a few columns to either side of the limit, in the middle third of the height, and
    // stops at the ribbon's end. At 50 cm that end is column 1849, where nothing may be inked.
    for (int column = x - 4; column <= x + 3 && column < g.width; ++column)
        seen = seen || columnInked(canvas, column, g.height / 3, 2 * g.height / 3);
    QCOMPARE(seen, marked);
    if (marked) {
        // The mark stands where the limit lies, not at the ribbon's end.
        QVERIFY(columnInked(canvas, x, 0, g.height));
        // On the ribbon that is one pixel too long this column does not exist, so it is looked at
        // only where the ribbon goes on.
        if (x + 6 < g.width)
            QVERIFY(!columnInked(canvas, x + 6, 0, g.height));
        QVERIFY(!columnInked(canvas, x - 8, 0, g.height));
    }
}

void TestDrawing::drawingBeyondTheRasterReach_data()
{
    QTest::addColumn<RibbonInput>("input");
    QTest::addColumn<QImage>("border");
    QTest::addColumn<int>("maxDriver");

    const QImage cenefa = markedBorder(QSize(300, 100));
    RibbonInput base = baseInput();
    base.lengthCm = 1000; // 37000 px
    base.heightCm = 10;
    base.borderCm = 1;
    base.line1.text = QStringLiteral("Con todo nuestro cari\u00f1o");
    base.line1.position = 1;
    base.line2.text = QStringLiteral("Tus amigos");
    base.line2.position = 1;
    base.line2.italic = true;
    base.picture1 = {true, QStringLiteral("a.png"), translucentPicture(QSize(240, 240)), 7, 12, 0, 1, 0};
    base.picture2 = {true, QStringLiteral("b.png"), checkerPicture(QSize(180, 260)), 7, 12, 0, 1, 0};

    QTest::newRow("10 m, two lines, pictures, limit mark at 33300") << base << cenefa << 900;

    RibbonInput twenty = base;
    twenty.lengthCm = 2000;
    twenty.line2.position = 2;
    twenty.line1.text = QStringLiteral("Feliz aniversario");
    twenty.line1.letterHeightCm = 4;
    twenty.picture1.enabled = twenty.picture2.enabled = false;
    QTest::newRow("20 m, text in the middle and at the end, limit mark at 37000") << twenty << cenefa << 1000;

    RibbonInput vertical = base;
    vertical.orientation = 1;
    // The 17 characters repeated 20 times make 340. At one line height each, a line height of 97
    // px is enough to carry them past column 32767.
    vertical.line1.text = QStringLiteral("Feliz cumplea\u00f1os ").repeated(20);
    vertical.line1.letterHeightCm = 3;
    vertical.picture2.enabled = false;
    QTest::newRow("10 m, vertical text") << vertical << cenefa << 1000;

    // Picture 1 ends at 32560, across 32000; line 1 and its box run across
    // 32767.
    RibbonInput seams = base;
    seams.line1.text = QStringLiteral("Ana");
    seams.line2.text.clear();
    // The picture becomes 600 x 111 / 100 = 666 px wide. Its block is 880 cm = 32560 px and it
    // stands at the right, so it covers columns 31894 to 32559.
    seams.picture1 = {true, QStringLiteral("c.png"), translucentPicture(QSize(600, 100)), 3, 880, 0, 2, 0};
    // A block of 3700 px at the end leaves a text area from 32560 to 33300, with column 32767
    // inside it.
    seams.picture2.spaceCm = 100;
    QTest::newRow("picture and text across the seams") << seams << cenefa << 1000;

    // Line 1 starts before x = 32000 and runs past it, line 2 ends past
    // x = 64000: a seam in each.
    RibbonInput text = base;
    text.lengthCm = 2000;
    text.line1.text = QStringLiteral("Anabel y Mar");
    text.line1.position = 0;
    text.line2.position = 2;
    // 860 cm put the start of the text at 31820, just before 32000. The 265 cm below end it at
    // 74000 - 9805 = 64195, just after 64000.
    text.picture1 = {true, QStringLiteral("a.png"), QImage(), 0, 860, 0, 0, 0}; // only its block
    text.picture2.spaceCm = 265;
    QTest::newRow("text across the tile seams") << text << cenefa << 1000;

    // The strips overlap: they are filled with the picture as a texture.
    RibbonInput strips = base;
    strips.borderCm = 2;
    strips.heightCm = 4;
    strips.line2.text.clear();
    strips.picture1.enabled = strips.picture2.enabled = false;
    QTest::newRow("strips as high as half the ribbon") << strips << translucentPicture(QSize(97, 31)) << 950;

    RibbonInput tall = base;
    tall.lengthCm = 20;
    // Here the rows pass the reach, not the columns: 37000 high and 740 wide. The adjustment of
    // 9000 mm alone moves picture 2 down by 33300 rows.
    tall.heightCm = 1000;
    tall.line1.letterHeightCm = 3;
    tall.line1.adjustMm = 4500;
    tall.line2.text.clear();
    tall.picture1.enabled = false;
    tall.picture2.spaceCm = 6;
    tall.picture2.adjustMm = 9000;
    QTest::newRow("9 m high") << tall << cenefa << 1000;
}

// Past the 32767 columns or rows Qt's raster engine reaches, the canvas gets
// what a painter draws there; within them, what it always got.
void TestDrawing::drawingBeyondTheRasterReach()
{
    QFETCH(RibbonInput, input);
    QFETCH(QImage, border);
    QFETCH(int, maxDriver);
    const RibbonGeometry g = layoutRibbon(input);
    PreviewDecoration d;
    d.border = border;
    d.maxDriver = maxDriver;
    d.pixelRate = input.pixelRate;
    // This canvas is the one under test. What it is compared with comes from paintPreviewPart,
    // whose canvases are small enough for a plain painter to reach all of them.
    const QImage canvas = composePreviewCanvas(g, d);
    QVERIFY(!canvas.isNull());
    // A row whose ribbon stays within the reach on both sides would prove nothing here, so it
    // fails.
    QVERIFY(canvas.width() > RasterReach || canvas.height() > RasterReach);

    // A canvas no larger than the reach is drawn on at once, as every
    // canvas was.
    const QRect within(0, 0, std::min(g.width, RasterReach), std::min(g.height, RasterReach));
    // firstDifference answers (-1, -1) for equal pixels, so a negative x means a match.
    QPoint at = firstDifference(canvas, paintPreviewPart(g, d, within), QPoint(0, 0));
    QVERIFY2(at.x() < 0, qPrintable(QStringLiteral("differs at (%1, %2)").arg(at.x()).arg(at.y())));

    // Parts on a grid of their own, seams elsewhere than the drawing's.
    const int part = 20000;
    for (int y0 = 0; y0 < g.height; y0 += part) {
        for (int x0 = 0; x0 < g.width; x0 += part) {
            const QRect area = QRect(x0, y0, part, part) & canvas.rect();
            // Already compared above. On a ribbon 37000 px wide and of ordinary height, that
            // leaves the part from column 20000 on, which crosses the end of the reach.
            if (within.contains(area))
                continue;
            at = firstDifference(canvas, paintPreviewPart(g, d, area), area.topLeft());
            QVERIFY2(at.x() < 0, qPrintable(QStringLiteral("part at (%1, %2) differs at (%3, %4)")
                                                .arg(x0).arg(y0).arg(at.x()).arg(at.y())));
        }
    }

    // Ink where the geometry puts what lies past the reach.
    QVector<QPair<QString, QRect>> drawn;
    // The same condition under which a mark is due: maxDriver is in cm and the rate in pixels per
    // mm, so 900 gives 900 x 10 x 3.7 = 33300.
    if (g.width > maxDriver * 10.0 * d.pixelRate) {
        const int x = int(d.pixelRate * (maxDriver * 10.0));
        drawn.append({QStringLiteral("limit mark"), QRect(x - 1, 0, 2, g.height)});
    }
    QPointF corner;
    // picturePosition answers false for a situation without a place, and corner would then hold no
    // position.
    if (g.picture2.drawn && picturePosition(g, 2, &corner))
        drawn.append({QStringLiteral("picture 2"), QRect(corner.toPoint(), QSize(g.picture2.width, g.picture2.height))});
    const int top = g.border + g.line1.offset + g.line1.adjust;
    if (g.vertical)
        drawn.append({QStringLiteral("vertical text"),
                      QRect(g.picture1.blockWidth, g.border, g.width - g.picture1.blockWidth, g.height - 2 * g.border)});
    else
        drawn.append({QStringLiteral("line 1"), QRect(g.picture1.blockWidth, top, g.textWidth, g.line1.lineHeight)});
    int past = 0;
    for (const auto &element : drawn) {
        // One rectangle for the columns past the reach and one for the rows. An element that
        // touches neither is skipped, as the first comparison has dealt with it.
        for (const QRect &beyond : {QRect(RasterReach, 0, g.width, g.height), QRect(0, RasterReach, g.width, g.height)}) {
            const QRect area = element.second & beyond & canvas.rect();
            if (area.isEmpty())
                continue;
            ++past;
            QVERIFY2(inkIn(canvas, area), qPrintable(element.first));
        }
    }
    // Equal pixels alone could mean that both canvases are blank out there, so at least one
    // element must lie past the reach and have been checked for ink.
    QVERIFY(past > 0);
}

// A printer render on an image, as the batch command makes its pictures,
// also shows what lies past the reach.
void TestDrawing::printerRenderOnALongImage()
{
    RibbonInput in = baseInput();
    in.lengthCm = 1000;
    in.heightCm = 6;
    in.line1.text = QStringLiteral("Hasta el final");
    in.line1.position = 2;
    in.picture2 = {true, QStringLiteral("b.png"), checkerPicture(QSize(180, 260)), 4, 12, 0, 1, 0};
    const RibbonGeometry g = layoutRibbon(in);
    // An ordinary colour image and not a ribbon canvas, so ink is recognised by its grey value
    // instead of a palette index.
    QImage paper(g.width, g.height, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    drawRibbon(p, g, RenderKind::Printer, PreviewDecoration());
    p.end();

    const auto dark = [&paper](const QRect &area) {
        const QRect r = area & paper.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(paper.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QPointF corner;
    QVERIFY(picturePosition(g, 2, &corner));
    // Makes sure the picture really lies past the reach: its block starts at 37000 - 444 = 36556,
    // and centred there it stands at about 36727.
    QVERIFY(corner.x() > RasterReach);
    QVERIFY(dark(QRect(corner.toPoint(), QSize(g.picture2.width, g.picture2.height))));
    // Line 1 ends at the text area's right edge, past the reach.
    const int top = g.border + g.line1.offset + g.line1.adjust;
    const int right = g.picture1.blockWidth + g.textWidth;
    QVERIFY(right - g.line1.lineHeight > RasterReach);
    // Looks at a stretch four line heights wide, since the last letter need not have ink right at
    // the text area's edge.
    QVERIFY(dark(QRect(right - 4 * g.line1.lineHeight, top, 4 * g.line1.lineHeight, g.line1.lineHeight)));
}

void TestDrawing::previewRender()
{
    MainWindow w;
    // A length of 0 stands for automatic length. Each change to a widget brings the window's
    // canvas up to date, so no call to render is needed before it is examined.
    w.ui->CLargo->setValue(0);
    w.ui->Texto1->setText(QStringLiteral("Vista previa"));
    w.ui->CCenefa->setValue(1);
    QVERIFY(w.ribbonImage);
    QCOMPARE(w.ribbonImage->format(), QImage::Format_Mono);
    QCOMPARE(w.ribbonImage->colorTable(), (QVector<QRgb>{0xFFFFFFFF, 0xFFC09E6B}));
    QCOMPARE(w.ribbonImage->size(), QSize(w.ribbonWidthPx, w.ribbonHeightPx));
    // The border tiles reached the canvas from the working folder's cenefa.png.
    QVERIFY(columnInked(*w.ribbonImage, 0, 0, 37));
    // The saved border picture is 300 x 100, so at 37 px its tiles are 111 wide and column 111 is
    // the dark start of the second one.
    QVERIFY(columnInked(*w.ribbonImage, 111, w.ribbonHeightPx - 37, w.ribbonHeightPx));

    const QPixmap shown = shownPixmap(w);
    QVERIFY(!shown.isNull());
    const QSize expected = w.ribbonImage->size().scaled(w.ui->ShowRender->size(), Qt::KeepAspectRatio);
    QCOMPARE(shown.size(), expected);
}

void TestDrawing::printerRenderDrawsOnlyTextAndPictures()
{
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString picturePath = workDir.filePath(QStringLiteral("roja.png"));
    QVERIFY(picture.save(picturePath));

    MainWindow w;
    w.maxDriver = 1; // the ribbon runs far past the driver's limit
    w.image1Path = picturePath;
    w.ui->IAltura1->setValue(2);
    w.ui->IEspacio1->setValue(3);
    w.ui->IMGD->setChecked(true);
    w.ui->CCenefa->setValue(1);
    w.ui->Texto1->setText(QStringLiteral("Papel"));
    w.ui->Texto2->setText(QStringLiteral("Segunda"));
    // Kept from before the printer render. A QPixmap's cache key changes when it is replaced or
    // painted on, so an equal key later means that the preview was left alone.
    const qint64 shownKey = shownPixmap(w).cacheKey();

    RecordingDevice device(QSize(w.ribbonWidthPx, w.ribbonHeightPx));
    QPainter painter(&device);
    w.renderRibbon(&painter);
    // renderRibbon ends the painter it is given, so a caller cannot go on drawing with it
    // afterwards.
    QVERIFY(!painter.isActive());

    const RecordingEngine &e = device.engine;
    // No lines means no limit mark, although the ribbon is far longer than the 1 cm set above. No
    // textured rectangles and no paths means that the border stays off the paper too.
    QVERIFY(e.of(DrawOp::Lines).isEmpty());
    for (const DrawOp &op : e.of(DrawOp::Rects))
        QVERIFY(op.brushStyle != Qt::TexturePattern);
    QVERIFY(e.of(DrawOp::Path).isEmpty());
    const QVector<DrawOp> texts = e.of(DrawOp::Text);
    QCOMPARE(texts.size(), 2);
    for (const DrawOp &op : texts)
        QCOMPARE(op.penColor, QColor(Qt::black));
    QCOMPARE(e.of(DrawOp::Image).size(), 1);

    // The window's own canvas is redrawn as well, now with black ink and without strips, while the
    // pixmap on screen stays the same.
    QCOMPARE(w.ribbonImage->colorTable(), (QVector<QRgb>{0xFFFFFFFF, 0xFF000000}));
    QVERIFY(!columnInked(*w.ribbonImage, 0, 0, w.ribbonHeightPx));
    QCOMPARE(shownPixmap(w).cacheKey(), shownKey);
}

void TestDrawing::unpaintableCanvasShowsEmptyPreview_data()
{
    QTest::addColumn<double>("alto");
    QTest::addColumn<double>("largo");
    QTest::newRow("negative height") << -2.0 << 0.0;
    QTest::newRow("negative length") << 0.0 << -10.0;
    // 3700 x 370000000 pixels is far more than the 2^30 that a canvas may have.
    QTest::newRow("beyond the canvas limit") << 100.0 << 1e7;
    QTest::newRow("absurd") << 1e25 << 1e25;
}

void TestDrawing::unpaintableCanvasShowsEmptyPreview()
{
    QFETCH(double, alto);
    QFETCH(double, largo);
    MainWindow w;
    w.ui->Texto1->setText(QStringLiteral("Nada"));
    // A preview has to be on show first, or the empty pixmap at the end would not prove that it
    // was cleared.
    QVERIFY(!shownPixmap(w).isNull());
    w.ui->CAlto->setValue(alto);
    w.ui->CLargo->setValue(largo);
    // The pointer stays set and the image behind it is null, so code that uses ribbonImage has to
    // test the image and not just the pointer.
    QVERIFY(w.ribbonImage);
    QVERIFY(w.ribbonImage->isNull());
    QVERIFY(shownPixmap(w).isNull());
}

QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
