// The page set-up of the core: the paper a ribbon needs, the printer's page
// and the scale that maps ribbon pixels onto device pixels.

#include "print/printpage.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "recordingdevice.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// QFETCH and addColumn keep the expected check in a QVariant, which needs the enum registered as a
// metatype. This must stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(RibbonPageCheck)

namespace {

// Makes the quotient of pixels and rate not a number as well. The expected side for that is 0, so
// the ribbon counts as empty.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// The value a paper side is held at when its quotient is too large for an int.
const int IntMax = std::numeric_limits<int>::max();

// The measures that the layouts below share. The pixel rates and the text are left for layoutAt to
// set.
RibbonInput baseInput()
{
    RibbonInput in;
    const QStringList families = QFontDatabase().families();
    // value(0) gives an empty name where the system lists no font at all, where at(0) would
    // assert.
    in.line1.family = families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans") : families.value(0);
    in.line2.family = in.line1.family;
    in.heightCm = 8;
    in.borderCm = 0.8;
    in.lengthCm = 30;
    return in;
}

// A new QImage holds undefined pixels, so it is filled before use.
QImage solidPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return picture;
}

// A ribbon with two lines and a picture in each block, or vertical text.
RibbonGeometry layoutAt(double rate, double rateH, bool vertical)
{
    // The rates go into the input before the layout runs, so g comes out in pixels of those rates
    // and has to be drawn with the same two.
    RibbonInput in = baseInput();
    in.pixelRate = rate;
    in.pixelRateH = rateH;
    in.line1.text = QStringLiteral("FELICIDADES A TODOS");
    if (vertical) {
        in.orientation = 1;
        in.line1.letterHeightCm = 1;
    } else {
        in.line2.text = QStringLiteral("PEDRO Y MARTA");
        in.line2.position = 2;
        // Both pictures get the same settings. The image is 40 x 20 pixels, so at 2 cm high its
        // proportions ask for 4 cm of length, within the 5 cm of space.
        for (PictureInput *pic : {&in.picture1, &in.picture2}) {
            pic->enabled = true;
            pic->path = QStringLiteral("picture.png");
            pic->image = solidPicture(QSize(40, 20));
            pic->heightCm = 2;
            pic->spaceCm = 5;
            pic->situation = 1;
        }
    }
    return layoutRibbon(in);
}

// What a printer render of g leaves on a device of that resolution, with
// the painter scaled to the rates first or not at all.
QVector<DrawOp> record(const RibbonGeometry &g, int dpi, const QSize &deviceSize, const double *rates)
{
    // The device is declared before the painter and so outlives it. The returned vector is a copy,
    // since the device goes when the function returns.
    RecordingDevice device(deviceSize, dpi);
    QPainter painter(&device);
    if (rates)
        scaleToRibbonRates(painter, device, rates[0], rates[1]);
    // The scale has to be on the painter by now: a transform acts only on what is drawn after it
    // is set.
    drawRibbon(painter, g, RenderKind::Printer, PreviewDecoration());
    painter.end();
    return device.engine.ops;
}

// The tolerance is relative for values above 1 and absolute below. Around 400 pixels it allows
// 4e-7, and near 0 it still allows 1e-9 instead of asking for equality. A NaN on either side
// compares as false.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// Describes an operation for a failure message: the kind as its enum number, the text, the
// position and the size. The rectangle's own corner is left out.
QString opText(const DrawOp &op)
{
    return QStringLiteral("%1 \"%2\" at (%3, %4), %5 x %6")
        .arg(int(op.kind)).arg(op.text).arg(op.at.x()).arg(op.at.y()).arg(op.rect.width()).arg(op.rect.height());
}

} // namespace

// Qt Test runs a slot once for each row of the table that the slot of the same name with _data
// fills. The column names given there must match the names in QFETCH.
class TestPageSetup : public QObject
{
    Q_OBJECT

private slots:
    void paperForARibbon_data();
    void paperForARibbon();
    void printerPageIsThePaperTurned_data();
    void printerPageIsThePaperTurned();
    void scaleMapsRibbonPixelsToMillimetres_data();
    void scaleMapsRibbonPixelsToMillimetres();
    void printerRenderIsTheRibbonScaled_data();
    void printerRenderIsTheRibbonScaled();
    void scaleOnTheRealPrinter_data();
    void scaleOnTheRealPrinter();
};

// The paper stands upright while the ribbon lies along x, so the sides swap: paper width is
// heightPx over rateH, paper length is widthPx over rate.
void TestPageSetup::paperForARibbon_data()
{
    QTest::addColumn<int>("widthPx");
    QTest::addColumn<int>("heightPx");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("rateH");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<RibbonPageCheck>("check");
    QTest::addColumn<int>("paperWidthMm");  // the ribbon's height
    QTest::addColumn<int>("paperLengthMm"); // the ribbon's length

    const auto fits = RibbonPageCheck::Fits;
    const auto empty = RibbonPageCheck::Empty;
    const auto tooLarge = RibbonPageCheck::TooLarge;

    // Each side is truncated to whole millimetres.
    QTest::newRow("394 px high at 3.7") << 3700 << 394 << 3.7 << 3.7 << 96 << fits << 106 << 1000;
    // 3705 / 3.7 is 1001.35 and 394 / 3.7 is 106.49, and both lose their fraction.
    QTest::newRow("3705 px long at 3.7") << 3705 << 394 << 3.7 << 3.7 << 96 << fits << 106 << 1001;
    // 500 / 2.5 gives 200 mm of width and 1000 / 4.0 gives 250 mm of length. Swapped rates would
    // give 125 and 400.
    QTest::newRow("rates differ along and across") << 1000 << 500 << 4.0 << 2.5 << 96 << fits << 200 << 250;
    QTest::newRow("one millimetre each way") << 4 << 4 << 4.0 << 4.0 << 96 << fits << 1 << 1;
    QTest::newRow("the printer's resolution has no say") << 3705 << 394 << 3.7 << 3.7 << 1200 << fits << 106 << 1001;

    QTest::newRow("no length") << 0 << 394 << 3.7 << 3.7 << 96 << empty << 106 << 0;
    // Truncation goes towards zero and keeps the sign: -37 / 3.7 is -10. A side below 1 mm makes
    // the page empty, and the page still reports the value it worked out.
    QTest::newRow("negative height") << 3700 << -37 << 3.7 << 3.7 << 96 << empty << -10 << 1000;
    // 3 / 3.7 is 0.81 and truncates to 0.
    QTest::newRow("under a millimetre across") << 3700 << 3 << 3.7 << 3.7 << 96 << empty << 0 << 1000;
    QTest::newRow("negative rate") << 3700 << 394 << -3.7 << 3.7 << 96 << empty << 106 << -1000;
    QTest::newRow("rate not a number") << 3700 << 394 << 3.7 << NaN << 96 << empty << 0 << 1000;
    QTest::newRow("huge rate") << 3700 << 394 << 1e300 << 3.7 << 96 << empty << 106 << 0;

    // A rate of 0 or near it makes the quotient huge; it saturates.
    QTest::newRow("rate 0 along") << 3700 << 394 << 0.0 << 3.7 << 96 << tooLarge << 106 << IntMax;
    QTest::newRow("rate 0 across") << 3700 << 394 << 3.7 << 0.0 << 96 << tooLarge << IntMax << 1000;
    // 3700 / 1e-300 is a finite number, but far beyond an int, so it ends like the division by 0.
    QTest::newRow("tiny rate") << 3700 << 394 << 1e-300 << 3.7 << 96 << tooLarge << 106 << IntMax;

    // The canvas holds 2^30 pixels.
    QTest::newRow("canvas of 2^30 pixels") << 65536 << 16384 << 3.7 << 3.7 << 96 << fits << 4428 << 17712;
    // One more row of 65536 pixels passes the limit while the paper in whole millimetres stays the
    // same, so the check has to count ribbon pixels and not millimetres.
    QTest::newRow("canvas past 2^30 pixels") << 65536 << 16385 << 3.7 << 3.7 << 96 << tooLarge << 4428 << 17712;

    // A paper side holds 2^30 device pixels at the printer's resolution, and
    // never fewer than 72 a inch (Qt's points).
    QTest::newRow("longest side at 96 dpi") << 284094190 << 1 << 1.0 << 1.0 << 96 << fits << 1 << 284094190;
    // 284094190 mm at 96 dpi make 1073741820.5 device pixels, just under 2^30 = 1073741824. One
    // millimetre more adds 3.78 and passes it. The ribbon is 1 pixel high, so the canvas limit
    // plays no part.
    QTest::newRow("past the longest side at 96 dpi") << 284094191 << 1 << 1.0 << 1.0 << 96 << tooLarge << 1 << 284094191;
    QTest::newRow("longest side at 1200 dpi") << 22727535 << 1 << 1.0 << 1.0 << 1200 << fits << 1 << 22727535;
    QTest::newRow("past the longest side at 1200 dpi") << 22727536 << 1 << 1.0 << 1.0 << 1200 << tooLarge << 1 << 22727536;
    // At 72 dpi this is 1073741822.4 pixels. At the real 50 dpi the next row would still fit
    // easily, so the pair shows that the floor of 72 is applied.
    QTest::newRow("longest side at 50 dpi, counted as 72") << 378792254 << 1 << 1.0 << 1.0 << 50 << fits << 1 << 378792254;
    QTest::newRow("past the longest side at 50 dpi") << 378792255 << 1 << 1.0 << 1.0 << 50 << tooLarge << 1 << 378792255;
    // The limit holds for the paper's width as well as for its length.
    QTest::newRow("widest side at 96 dpi") << 1 << 284094191 << 1.0 << 1.0 << 96 << tooLarge << 284094191 << 1;
}

void TestPageSetup::paperForARibbon()
{
    QFETCH(int, widthPx);
    QFETCH(int, heightPx);
    QFETCH(double, rate);
    QFETCH(double, rateH);
    QFETCH(int, resolution);
    QFETCH(RibbonPageCheck, check);
    QFETCH(int, paperWidthMm);
    QFETCH(int, paperLengthMm);

    // The sides are compared for refused ribbons too, so ribbonPage has to fill the page whatever
    // check it returns.
    RibbonPage page;
    QCOMPARE(ribbonPage(widthPx, heightPx, rate, rateH, resolution, &page), check);
    QCOMPARE(page.widthMm, paperWidthMm);
    QCOMPARE(page.heightMm, paperLengthMm);
}

void TestPageSetup::printerPageIsThePaperTurned_data()
{
    QTest::addColumn<int>("widthMm");
    QTest::addColumn<int>("heightMm");

    QTest::newRow("default ribbon") << 106 << 1000;
    QTest::newRow("3705 px at 3.7") << 106 << 1001;
    QTest::newRow("a standard paper's size") << 210 << 297;
    // Qt would take A4 for these, a millimetre off the ribbon.
    QTest::newRow("a millimetre shorter than a standard paper") << 210 << 296;
    QTest::newRow("a millimetre wider than a standard paper") << 211 << 297;
    // The page is turned whatever its proportions: here 200 mm run along x and 300 mm across,
    // although the paper is already wider than long.
    QTest::newRow("wider than long") << 300 << 200;
}

void TestPageSetup::printerPageIsThePaperTurned()
{
    QFETCH(int, widthMm);
    QFETCH(int, heightMm);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    {
        // The block ends the printer's life before the file is read back below.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        setUpRibbonPage(printer, RibbonPage {widthMm, heightMm});

        const QPageLayout layout = printer.pageLayout();
        // The page size keeps the upright measures, and the turn shows in the orientation alone.
        // Swapping the sides here as well would turn the page twice.
        QCOMPARE(layout.pageSize().size(QPageSize::Millimeter), QSizeF(widthMm, heightMm));
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(layout.mode(), QPageLayout::FullPageMode);
        // The margins are kept in the layout, but in full page mode they take nothing off the area
        // painted on.
        QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(5, 5, 5, 5));

        // Full page and turned: the device runs from the paper's corner, the
        // ribbon's length along x.
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        const double perMm = printer.resolution() / 25.4;
        // Device sizes are whole pixels, so one pixel of difference is allowed: at 96 dpi, 1000 mm
        // are 3779.5 pixels, which no whole width can match.
        QVERIFY2(std::abs(printer.width() - heightMm * perMm) <= 1 && std::abs(printer.height() - widthMm * perMm) <= 1,
                 qPrintable(QStringLiteral("%1 x %2 device pixels").arg(printer.width()).arg(printer.height())));
        QCOMPARE(painter.viewport(), QRect(0, 0, printer.width(), printer.height()));
        painter.end();
    }

    // The page Qt writes, once the printer is gone: the ribbon's length
    // across, in whole points.
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The compressed streams hold NUL bytes, where fromLatin1(QByteArray)
    // would stop.
    const QByteArray bytes = pdf.readAll();
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"))
                                            .match(QString::fromLatin1(bytes.constData(), bytes.size()));
    QVERIFY(box.hasMatch());
    // A point is 1/72 inch, so 1000 mm come to 2834.6 points, written as 2835, and 106 mm to
    // 300.5, written as 300. The first number is the extent along x, which is the ribbon's length.
    QCOMPARE(box.captured(1).toDouble(), double(qRound(heightMm * 72 / 25.4)));
    QCOMPARE(box.captured(2).toDouble(), double(qRound(widthMm * 72 / 25.4)));
}

void TestPageSetup::scaleMapsRibbonPixelsToMillimetres_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("rateH");

    // The rate is written with the same expression the test uses for perMm, so the two doubles are
    // equal to the last bit and the exact comparison there holds.
    for (int dpi : {96, 100, 192})
        QTest::addRow("%d dpi, rates at its pixels per mm", dpi) << dpi << dpi / 25.4 << dpi / 25.4;
    QTest::newRow("96 dpi, 3.7") << 96 << 3.7 << 3.7;
    QTest::newRow("100 dpi, 3.7") << 100 << 3.7 << 3.7;
    QTest::newRow("192 dpi, 3.7") << 192 << 3.7 << 3.7;
    QTest::newRow("96 dpi, rates above its pixels per mm") << 96 << 7.4 << 7.4;
    QTest::newRow("100 dpi, rates differ along and across") << 100 << 3.7 << 5.0;
    // The factor along is exactly 1 and across it is 3.7795 / 3.7 = 1.0215. One axis that differs
    // is enough to need a scale.
    QTest::newRow("96 dpi, only the rate across differs") << 96 << 96 / 25.4 << 3.7;
}

void TestPageSetup::scaleMapsRibbonPixelsToMillimetres()
{
    QFETCH(int, dpi);
    QFETCH(double, rate);
    QFETCH(double, rateH);

    RecordingDevice device(QSize(2000, 400), dpi);
    QPainter painter(&device);
    scaleToRibbonRates(painter, device, rate, rateH);
    // Read before end(), since a painter that is no longer active has no transform to give.
    const QTransform t = painter.worldTransform();
    painter.end();

    const double perMm = dpi / 25.4;
    if (rate == perMm && rateH == perMm) {
        // Nothing changes where the rates are the device's own.
        QCOMPARE(t.type(), QTransform::TxNone);
        QVERIFY(t.isIdentity());
        return;
    }
    QCOMPARE(t.type(), QTransform::TxScale);
    // Exactly device pixels per millimetre over the rate, on each axis.
    QVERIFY2(t.m11() == perMm / rate && t.m22() == perMm / rateH,
             qPrintable(QStringLiteral("scale %1, %2").arg(t.m11(), 0, 'g', 17).arg(t.m22(), 0, 'g', 17)));
    // So 100 mm of ribbon pixels make 100 mm of device pixels.
    const QPointF mapped = t.map(QPointF(100 * rate, 100 * rateH));
    // At 96 dpi and a rate of 3.7, 100 mm are 370 ribbon pixels. Times 1.0215 they make 377.95
    // device pixels, which is 100 mm there.
    QVERIFY(near(mapped.x(), 100 * perMm));
    QVERIFY(near(mapped.y(), 100 * perMm));
}

void TestPageSetup::printerRenderIsTheRibbonScaled_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("rateH");
    QTest::addColumn<bool>("vertical");

    // Both layouts go through the same scales, since vertical text is drawn character by character
    // and the other layout as whole lines and pictures.
    for (bool vertical : {false, true}) {
        const char *text = vertical ? "vertical text" : "two lines and pictures";
        QTest::addRow("%s, 96 dpi, rates at its pixels per mm", text) << 96 << 96 / 25.4 << 96 / 25.4 << vertical;
        QTest::addRow("%s, 192 dpi, rates at its pixels per mm", text) << 192 << 192 / 25.4 << 192 / 25.4 << vertical;
        QTest::addRow("%s, 100 dpi, 3.7", text) << 100 << 3.7 << 3.7 << vertical;
        QTest::addRow("%s, 192 dpi, 3.7", text) << 192 << 3.7 << 3.7 << vertical;
        QTest::addRow("%s, 96 dpi, rates above its pixels per mm", text) << 96 << 7.4 << 7.4 << vertical;
        QTest::addRow("%s, 100 dpi, rates differ", text) << 100 << 3.7 << 5.0 << vertical;
    }
}

void TestPageSetup::printerRenderIsTheRibbonScaled()
{
    QFETCH(int, dpi);
    QFETCH(double, rate);
    QFETCH(double, rateH);
    QFETCH(bool, vertical);

    const RibbonGeometry g = layoutAt(rate, rateH, vertical);
    QVERIFY(g.width > 0 && g.height > 0);
    // Device pixels for one ribbon pixel: 100 / 25.4 / 3.7 is 1.064. Where the rate is dpi / 25.4
    // the result is exactly 1.0, which the comparison below relies on.
    const double sx = dpi / 25.4 / rate;
    const double sy = dpi / 25.4 / rateH;
    // The device is the paper: the ribbon's millimetres at its resolution.
    const QSize paper(int(std::ceil(g.width * sx)), int(std::ceil(g.height * sy)));
    const double rates[] = {rate, rateH};

    // Unscaled, on a device as long as the ribbon's own pixels.
    const QVector<DrawOp> plain = record(g, dpi, QSize(g.width, g.height), nullptr);
    // Same geometry and resolution as the plain run, so only the painter's scale and the device
    // size can make a difference.
    const QVector<DrawOp> scaled = record(g, dpi, paper, rates);
    QVERIFY(!plain.isEmpty());
    if (vertical)
        QCOMPARE(plain.size(), g.line1.text.size());
    else
        QCOMPARE(plain.size(), 4); // two lines, two pictures
    // Every character reaches the paper, whichever way it is scaled.
    QCOMPARE(scaled.size(), plain.size());

    // Operations are compared by index. The sizes were found equal above, and QCOMPARE leaves the
    // function when they are not, so at(i) stays in range in both.
    for (int i = 0; i < plain.size(); ++i) {
        const DrawOp &a = plain.at(i);
        const DrawOp &b = scaled.at(i);
        QCOMPARE(b.kind, a.kind);
        QCOMPARE(b.text, a.text);
        bool ok;
        if (sx == 1.0 && sy == 1.0) {
            // Where the rates are the device's own, the drawing is the same
            // to the last bit.
            ok = b.rect == a.rect && b.at == a.at;
        } else if (a.kind == DrawOp::Image) {
            // A picture has no baseline to round, so its position and size both have to follow the
            // scale within the tolerance of near().
            const QRectF want(a.rect.x() * sx, a.rect.y() * sy, a.rect.width() * sx, a.rect.height() * sy);
            ok = near(b.rect.x(), want.x()) && near(b.rect.y(), want.y()) && near(b.rect.width(), want.width())
                && near(b.rect.height(), want.height());
        } else {
            // Unscaled, Qt rounds a boxed line's baseline to whole pixels;
            // scaled, it keeps the fraction.
            ok = std::abs(b.at.x() - a.at.x() * sx) <= sx + 1e-9 && std::abs(b.at.y() - a.at.y() * sy) <= sy + 1e-9;
        }
        // The allowance for text is one ribbon pixel measured on the device: at 192 dpi and 3.7 it
        // is 2.04 device pixels. The message shows both operations, as the index alone says
        // little.
        QVERIFY2(ok, qPrintable(QStringLiteral("op %1: %2, unscaled %3").arg(i).arg(opText(b), opText(a))));
    }
}

void TestPageSetup::scaleOnTheRealPrinter_data()
{
    QTest::addColumn<bool>("ratesAtItsPixels");

    QTest::newRow("rates at the printer's pixels per mm") << true;
    QTest::newRow("rates of 3.7") << false;
}

void TestPageSetup::scaleOnTheRealPrinter()
{
    QFETCH(bool, ratesAtItsPixels);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    // The page is set before the painter begins, because the page size cannot be changed freely
    // once painting has started.
    setUpRibbonPage(printer, RibbonPage {106, 1000});
    // The resolution is taken from the printer and not assumed, since ScreenResolution depends on
    // the system.
    const double perMm = printer.resolution() / 25.4;
    // 3.7 px/mm is 93.98 dpi, no printer's resolution.
    const double rate = ratesAtItsPixels ? perMm : 3.7;

    QPainter painter;
    QVERIFY(painter.begin(&printer));
    scaleToRibbonRates(painter, printer, rate, rate);
    const QTransform t = painter.worldTransform();
    painter.end();
    if (ratesAtItsPixels) {
        QVERIFY(t.isIdentity());
    } else {
        QCOMPARE(t.type(), QTransform::TxScale);
        // Exact equality holds because the expected factor is the same single division of the same
        // doubles.
        QVERIFY(t.m11() == perMm / rate && t.m22() == perMm / rate);
    }
}

// Sets up an application object, which QFontDatabase and text drawing need.
QTEST_MAIN(TestPageSetup)
#include "tst_pagesetup.moc"
