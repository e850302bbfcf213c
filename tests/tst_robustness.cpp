#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/pictureloading.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"

#include "recordingdevice.h"
#include "robustnesshelpers.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPrinter>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// A paint device for counting draw calls: large enough to hold the visible
// part of any test ribbon, small enough for the recorder's millimetre
// arithmetic.
const int RecorderSide = 1 << 20;

QByteArray pictureBytes(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(20, 20, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG whose header claims the given size over a few bytes of data.
QByteArray forgedPng(quint32 width, quint32 height)
{
    QByteArray bytes = pictureBytes(QSize(1, 1), "PNG");
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

// A bitmap header claiming 0 x 100 pixels.
QByteArray zeroWidthBitmap()
{
    QByteArray bytes = pictureBytes(QSize(4, 100), "BMP");
    qToLittleEndian(qint32(0), bytes.data() + 18);
    return bytes;
}

} // namespace

class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void extremeValuesRenderBounded_data();
    void extremeValuesRenderBounded();
    void borderStripsAtAnyHeight_data();
    void borderStripsAtAnyHeight();
    void oddPicturesRender_data();
    void oddPicturesRender();
    void oversizedPictureIsRefused_data();
    void oversizedPictureIsRefused();
    void longLinesAtTheLargestSizeKeepTheirWidth_data();
    void longLinesAtTheLargestSizeKeepTheirWidth();
    void longVerticalTextIsCutToTheLineEdit();
    void hundredMetreRibbonPreviews();
    void hundredMetreRibbonPrints();
    void canvasLimitDecidesThePreview_data();
    void canvasLimitDecidesThePreview();

private:
    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<MainWindow> window;
};

void TestRobustness::initTestCase()
{
    folder = std::make_unique<WorkFolder>();
    QVERIFY(prepareRibbonFolder(*folder));
    QVERIFY(folder->write(QStringLiteral("tall.png"), pictureBytes(QSize(1, 5000), "PNG")));
    QVERIFY(folder->write(QStringLiteral("wide.png"), pictureBytes(QSize(5000, 1), "PNG")));
    QVERIFY(folder->write(QStringLiteral("small.bmp"), pictureBytes(QSize(7, 3), "BMP")));
    QByteArray truncated = pictureBytes(QSize(300, 200), "PNG");
    truncated.truncate(truncated.size() / 2);
    QVERIFY(folder->write(QStringLiteral("truncated.png"), truncated));
    QByteArray flipped = pictureBytes(QSize(64, 64), "JPG");
    for (int i = 20; i < flipped.size(); i += 37)
        flipped[i] = char(~flipped.at(i));
    QVERIFY(folder->write(QStringLiteral("damaged.jpg"), flipped));
    QVERIFY(folder->write(QStringLiteral("noise.gif"), QByteArrayLiteral("GIF89a\xff\xff\xff\xff garbage")));
    QVERIFY(folder->write(QStringLiteral("zerowidth.bmp"), zeroWidthBitmap()));
    QVERIFY(folder->write(QStringLiteral("empty.png"), QByteArray()));
    QVERIFY(folder->write(QStringLiteral("flat.svg"),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"40\"/>"));
}

void TestRobustness::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    chooseFirstItems(*window);
    // A known starting design: automatic length, default height, no strips,
    // one line, no pictures.
    applyDesign(*window, {{"CLargo", 0.0}, {"CAlto", 0.0}, {"CCenefa", 0.0}, {"LAltura1", 0.0},
                          {"LAltura2", 0.0}, {"Texto1", "Felicidades"}, {"Texto2", ""}, {"IMGD", false},
                          {"IMGT", false}, {"Orientacion", 0}});
}

void TestRobustness::cleanup()
{
    window.reset();
}

void TestRobustness::extremeValuesRenderBounded_data()
{
    QTest::addColumn<QVariantMap>("design");

    const double Max = 1e25;
    const double Min = -1e21;
    const QString tall = folder->file(QStringLiteral("tall.png"));
    QTest::newRow("CLargo 1e25") << QVariantMap{{"CLargo", Max}};
    QTest::newRow("CLargo -1e21") << QVariantMap{{"CLargo", Min}};
    QTest::newRow("CAlto 1e25") << QVariantMap{{"CAlto", Max}};
    QTest::newRow("CAlto -1e21") << QVariantMap{{"CAlto", Min}};
    QTest::newRow("CCenefa 1e25, tiny border") << QVariantMap{{"CCenefa", Max}};
    QTest::newRow("CCenefa 1e25, CAlto 1e25") << QVariantMap{{"CCenefa", Max}, {"CAlto", Max}};
    // One-pixel tiles along a 37-million-pixel ribbon one pixel high.
    QTest::newRow("one-pixel tiles, 10 km") << QVariantMap{{"CCenefa", 0.03}, {"CAlto", 0.03}, {"CLargo", 1e6}};
    QTest::newRow("two-pixel tiles, 100 m") << QVariantMap{{"CCenefa", 0.06}, {"CLargo", 10000.0}};
    QTest::newRow("LAltura1 1e25") << QVariantMap{{"LAltura1", Max}};
    QTest::newRow("LAltura1 -1e21") << QVariantMap{{"LAltura1", Min}};
    QTest::newRow("LAltura2 1e25, two lines") << QVariantMap{{"LAltura2", Max}, {"Texto2", "segunda"}};
    QTest::newRow("LAltura1 1e25, vertical") << QVariantMap{{"LAltura1", Max}, {"Orientacion", 1}};
    QTest::newRow("IAltura1 1e25") << QVariantMap{{"IMGD", true}, {"image1", tall}, {"IAltura1", Max}};
    QTest::newRow("IAltura1 -1e21") << QVariantMap{{"IMGD", true}, {"image1", tall}, {"IAltura1", Min}};
    QTest::newRow("IAltura2 1e25, wide picture")
            << QVariantMap{{"IMGT", true}, {"image2", folder->file(QStringLiteral("wide.png"))}, {"IAltura2", Max}};
    QTest::newRow("IEspacio1 -1e21") << QVariantMap{{"IMGD", true}, {"image1", tall}, {"IEspacio1", Min}};
    QTest::newRow("IEspacio1 1e25") << QVariantMap{{"IMGD", true}, {"image1", tall}, {"IEspacio1", Max}};
    QTest::newRow("IEspacio2 1e25, fixed length")
            << QVariantMap{{"IMGT", true}, {"image2", tall}, {"IEspacio2", Max}, {"CLargo", 100.0}};
    QTest::newRow("adjustments at their ends")
            << QVariantMap{{"LAjuste1", 99.99}, {"LAjuste2", -99.0}, {"IAjuste1", -99.0}, {"IAjuste2", 99.99},
                           {"IMGD", true}, {"image1", tall}, {"Texto2", "x"}};
    QTest::newRow("CTotal 1e25, automatic") << QVariantMap{{"CTotal", Max}};
    QTest::newRow("every measure 1e25")
            << QVariantMap{{"CLargo", Max}, {"CAlto", Max}, {"CCenefa", Max}, {"CTotal", Max}, {"LAltura1", Max},
                           {"LAltura2", Max}, {"IAltura1", Max}, {"IEspacio1", Max}, {"IAltura2", Max},
                           {"IEspacio2", Max}, {"IMGD", true}, {"IMGT", true}, {"image1", tall}, {"image2", tall},
                           {"Texto2", "y"}};
    QTest::newRow("every measure -1e21")
            << QVariantMap{{"CLargo", Min}, {"CAlto", Min}, {"CCenefa", Min}, {"CTotal", Min}, {"LAltura1", Min},
                           {"LAltura2", Min}, {"IAltura1", Min}, {"IEspacio1", Min}, {"IAltura2", Min},
                           {"IEspacio2", Min}, {"IMGD", true}, {"IMGT", true}, {"image1", tall}, {"image2", tall},
                           {"Texto2", "y"}};
    QTest::newRow("lists without a current item")
            << QVariantMap{{"Orientacion", -1}, {"Posicion1", -1}, {"Posicion2", -1}, {"ISituacion1", -1},
                           {"ISituacion2", -1}, {"IOrientacion1", -1}, {"IMGD", true}, {"image1", tall}};
    QTest::newRow("pixel rates 1e300") << QVariantMap{{"pixelRate", 1e300}, {"pixelRateH", 1e300}};
    QTest::newRow("pixel rates -1e300, length 1e25")
            << QVariantMap{{"pixelRate", -1e300}, {"pixelRateH", -1e300}, {"CLargo", Max}};
    QTest::newRow("pixel rates 1e-300") << QVariantMap{{"pixelRate", 1e-300}, {"pixelRateH", 1e-300}};
    QTest::newRow("driver limit at its extremes, long ribbon")
            << QVariantMap{{"maxDriver", 2147483647}, {"CLargo", 5000.0}};
    QTest::newRow("negative driver limit") << QVariantMap{{"maxDriver", -2147483647 - 1}};
}

// Every such design composes a preview that obeys the canvas limit, and the
// drawing makes a number of calls that does not grow with the measures: the
// strips are two fills whatever the tile count, the characters walked are the
// visible ones.
void TestRobustness::extremeValuesRenderBounded()
{
    QFETCH(QVariantMap, design);
    applyDesign(*window, design);
    window->renderRibbon(nullptr);
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    const RibbonGeometry g = layoutRibbon(window->readRibbonInput());
    QCOMPARE(g.width, window->ribbonWidthPx);
    QCOMPARE(g.height, window->ribbonHeightPx);

    PreviewDecoration decoration;
    decoration.border = window->ui->CCenefa->value() > 0 ? tinyBorder() : QImage();
    decoration.maxDriver = window->maxDriver;
    decoration.pixelRate = window->pixelRate;
    const QSize side(std::clamp(g.width, 1, RecorderSide), std::clamp(g.height, 1, RecorderSide));
    RecordingDevice device(side);
    QPainter painter(&device);
    drawRibbon(painter, g, RenderKind::Preview, decoration);
    painter.end();
    int bound = 16;
    if (g.vertical && g.line1.lineHeight > 0)
        bound += std::min<int>(g.line1.text.size(), side.width() / g.line1.lineHeight + 4);
    QVERIFY2(device.engine.ops.size() <= bound,
             qPrintable(QStringLiteral("%1 draw calls, bound %2").arg(device.engine.ops.size()).arg(bound)));

    // The printer render of the same design ends its painter.
    QImage page(400, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter printer(&page);
    window->renderRibbon(&printer);
    QVERIFY(!printer.isActive());
}

void TestRobustness::borderStripsAtAnyHeight_data()
{
    QTest::addColumn<QSize>("border");
    QTest::addColumn<double>("borderCm");
    QTest::addColumn<double>("heightCm");

    for (const QSize &border : {QSize(3, 2), QSize(48, 16), QSize(1, 1000), QSize(1000, 1), QSize(8192, 1)}) {
        for (double borderCm : {1e25, 0.03, 2.0}) {
            for (double heightCm : {0.0, 1e25, 0.03})
                QTest::addRow("%dx%d border, CCenefa %g, CAlto %g", border.width(), border.height(), borderCm,
                              heightCm)
                        << border << borderCm << heightCm;
        }
    }
}

// The tile width (picture width x S / picture height) and the tile height
// reach far past 2^31 with a tall strip; neither their product nor the number
// of tiles may overflow or decide how much work is done.
void TestRobustness::borderStripsAtAnyHeight()
{
    QFETCH(QSize, border);
    QFETCH(double, borderCm);
    QFETCH(double, heightCm);

    QImage picture(border, QImage::Format_RGB32);
    picture.fill(qRgb(180, 20, 20));
    QVERIFY(picture.save(folder->file(QStringLiteral("cenefa.png")), "PNG"));
    applyDesign(*window, {{"CCenefa", borderCm}, {"CAlto", heightCm}, {"CLargo", 2000.0}});
    window->renderRibbon(nullptr);
    QVERIFY(tinyBorder().save(folder->file(QStringLiteral("cenefa.png")), "PNG"));
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    const RibbonGeometry g = layoutRibbon(window->readRibbonInput());
    PreviewDecoration decoration;
    decoration.border = picture;
    RecordingDevice device(QSize(std::clamp(g.width, 1, RecorderSide), std::clamp(g.height, 1, RecorderSide)));
    QPainter painter(&device);
    drawRibbon(painter, g, RenderKind::Preview, decoration);
    painter.end();
    QVERIFY2(device.engine.ops.size() <= 16, qPrintable(QString::number(device.engine.ops.size())));
}

void TestRobustness::oddPicturesRender_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("heightCm");

    QTest::newRow("1 x 5000") << "tall.png" << true << 5.0;
    QTest::newRow("1 x 5000 at 1e25 cm") << "tall.png" << true << 1e25;
    QTest::newRow("5000 x 1") << "wide.png" << true << 5.0;
    QTest::newRow("5000 x 1 at 1e25 cm") << "wide.png" << true << 1e25;
    QTest::newRow("7 x 3 bitmap") << "small.bmp" << true << 2.0;
    QTest::newRow("truncated PNG") << "truncated.png" << false << 5.0;
    QTest::newRow("damaged JPEG") << "damaged.jpg" << false << 5.0;
    QTest::newRow("GIF noise") << "noise.gif" << false << 5.0;
    QTest::newRow("bitmap of 0 x 100") << "zerowidth.bmp" << false << 5.0;
    QTest::newRow("empty file") << "empty.png" << false << 5.0;
    QTest::newRow("SVG of width 0") << "flat.svg" << false << 5.0;
    QTest::newRow("missing file") << "missing.png" << false << 5.0;
    QTest::newRow("a folder") << "imagenes" << false << 5.0;
}

// Pictures of odd sizes scale to their layout size, even when the product
// leaves the int range; those that cannot be read, or have no area, draw
// nothing; neither stops the render. Both blocks, both orientations.
void TestRobustness::oddPicturesRender()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    QFETCH(double, heightCm);

    const QString path = folder->file(file);
    const QImage image = loadPicture(path);
    if (readable)
        QVERIFY(!image.isNull() && image.width() > 0 && image.height() > 0);
    else
        QVERIFY(image.isNull() || image.width() == 0 || image.height() == 0);

    for (int turned = 0; turned < 2; ++turned) {
        applyDesign(*window, {{"IMGD", true}, {"IMGT", true}, {"image1", path}, {"image2", path},
                              {"IAltura1", heightCm}, {"IAltura2", heightCm}, {"IEspacio1", 3.0},
                              {"IEspacio2", 3.0}, {"IOrientacion1", turned}, {"IOrientacion2", turned}});
        window->renderRibbon(nullptr);
        const QString fault = renderFault(*window);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        const RibbonGeometry g = layoutRibbon(window->readRibbonInput());
        if (readable) {
            const QImage shown = turned ? image.transformed(QTransform().rotate(-90)) : image;
            const qint64 expected = qint64(shown.width()) * g.picture1.height / shown.height();
            QCOMPARE(qint64(g.picture1.width), std::min<qint64>(expected, std::numeric_limits<int>::max()));
        } else {
            QCOMPARE(g.picture1.width, 0);
            QCOMPARE(g.picture2.width, 0);
        }

        RecordingDevice device(QSize(std::clamp(g.width, 1, RecorderSide), std::clamp(g.height, 1, RecorderSide)));
        QPainter painter(&device);
        drawRibbon(painter, g, RenderKind::Preview, PreviewDecoration());
        painter.end();
        const int images = device.engine.of(DrawOp::Image).size();
        QVERIFY(images <= 2);
        if (!readable)
            QCOMPARE(images, 0);
    }
}

void TestRobustness::oversizedPictureIsRefused_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<bool>("refused");

    QTest::newRow("100000 x 100000") << quint32(100000) << quint32(100000) << true;
    QTest::newRow("2^31-1 x 1") << quint32(0x7fffffff) << quint32(1) << true;
    QTest::newRow("8193 x 8192") << quint32(8193) << quint32(8192) << true;
    QTest::newRow("1 x 1") << quint32(1) << quint32(1) << false;
}

// A forged header is refused from its stated size, before any pixel is
// decoded; the block then draws no picture.
void TestRobustness::oversizedPictureIsRefused()
{
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(bool, refused);

    const QString path = folder->file(QStringLiteral("forged.png"));
    QVERIFY(folder->write(QStringLiteral("forged.png"), forgedPng(width, height)));
    QCOMPARE(loadPicture(path).isNull(), refused);

    applyDesign(*window, {{"IMGD", true}, {"image1", path}, {"IAltura1", 5.0}, {"IEspacio1", 3.0}});
    window->renderRibbon(nullptr);
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    if (refused)
        QCOMPARE(layoutRibbon(window->readRibbonInput()).picture1.width, 0);
}

void TestRobustness::longLinesAtTheLargestSizeKeepTheirWidth_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("length");

    QTest::newRow("line 1, 1000 characters") << 1 << 1000;
    QTest::newRow("line 1, 26000 characters") << 1 << 26000;
    QTest::newRow("line 1, 32767 characters") << 1 << 32767;
    QTest::newRow("line 2, 26000 characters") << 2 << 26000;
}

// At 985 points a long line is tens of millions of pixels wide, more than the
// toolkit's fixed-point text widths hold; the layout must still see it that
// wide (and so refuse the canvas), not as a wrapped negative width that
// shrinks the ribbon to its 60-pixel minimum.
void TestRobustness::longLinesAtTheLargestSizeKeepTheirWidth()
{
    QFETCH(int, line);
    QFETCH(int, length);

    const QString text(length, QLatin1Char('W'));
    if (line == 1)
        applyDesign(*window, {{"LAltura1", 1e25}, {"Texto1", text}});
    else
        applyDesign(*window, {{"LAltura2", 1e25}, {"Texto2", text}, {"LAltura1", 1.0}, {"Texto1", "x"}});
    window->renderRibbon(nullptr);
    const RibbonGeometry g = layoutRibbon(window->readRibbonInput());
    const QFontMetrics fm(line == 1 ? g.line1.font : g.line2.font);
    QCOMPARE((line == 1 ? g.line1.font : g.line2.font).pointSize(), 985);

    const qint64 perCharacter = fm.horizontalAdvance(QStringLiteral("WWWWWWWWWW")) / 10;
    const qint64 expected = perCharacter * length;
    const qint64 width = line == 1 ? g.line1.width : g.line2.width;
    QVERIFY2(qAbs(width - expected) <= expected / 100 + 2 * perCharacter,
             qPrintable(QStringLiteral("width %1, expected about %2").arg(width).arg(expected)));
    QCOMPARE(qint64(window->ribbonWidthPx), std::max<qint64>(width, 60));
    // A line the toolkit can measure in one go keeps exactly its measure.
    if (length == 1000)
        QCOMPARE(qint64(g.line1.width), qint64(fm.horizontalAdvance(text)));
    else
        QVERIFY(!canvasFits(window->ribbonWidthPx, window->ribbonHeightPx));
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The line edit holds at most its maximum length, so a vertical line walks a
// bounded number of characters, and of those only the ones the device shows.
void TestRobustness::longVerticalTextIsCutToTheLineEdit()
{
    applyDesign(*window, {{"Orientacion", 1}, {"LAltura1", 0.1}, {"Texto1", QString(40000, QLatin1Char('W'))}});
    const int length = window->ui->Texto1->maxLength();
    QCOMPARE(window->ui->Texto1->text().size(), length);
    window->renderRibbon(nullptr);
    QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    const RibbonGeometry g = layoutRibbon(window->readRibbonInput());
    const int h = g.line1.lineHeight;
    QVERIFY(h > 0);
    QCOMPARE(qint64(window->ribbonWidthPx), qint64(length) * h);
    QVERIFY(canvasFits(window->ribbonWidthPx, window->ribbonHeightPx));
    QCOMPARE(window->ribbonImage->size(), QSize(window->ribbonWidthPx, window->ribbonHeightPx));

    RecordingDevice device(QSize(100 * h, g.height));
    QPainter painter(&device);
    drawRibbon(painter, g, RenderKind::Preview, PreviewDecoration());
    painter.end();
    const int drawn = device.engine.of(DrawOp::Text).size();
    QVERIFY2(drawn >= 99 && drawn <= 104, qPrintable(QString::number(drawn)));

    // Letters of the automatic height make the line too long for the canvas:
    // nothing is composed and the preview is empty.
    applyDesign(*window, {{"LAltura1", 0.0}});
    window->renderRibbon(nullptr);
    QVERIFY(!canvasFits(window->ribbonWidthPx, window->ribbonHeightPx));
    QVERIFY(shownPixmap(*window).isNull());
    fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// 100 m at the default rate is 370000 pixels: well inside the canvas limit,
// so the preview shows it, scaled into the label, with the limit mark drawn.
void TestRobustness::hundredMetreRibbonPreviews()
{
    {
        // Only the render measured below composes the long ribbon.
        const QSignalBlocker length(window->ui->CLargo);
        const QSignalBlocker border(window->ui->CCenefa);
        applyDesign(*window, {{"CLargo", 10000.0}, {"CCenefa", 1.0}});
    }
    if (!TESVALUN_UNDER_ASAN)
        QVERIFY(resetPeakResident());
    const qint64 before = peakResidentKiB();
    window->renderRibbon(nullptr);
    const qint64 peak = peakResidentKiB();

    QCOMPARE(window->ribbonWidthPx, 370000);
    QCOMPARE(window->ribbonHeightPx, 394);
    QCOMPARE(window->ribbonImage->size(), QSize(370000, 394));
    const QPixmap shown = shownPixmap(*window);
    QVERIFY(!shown.isNull());
    QVERIFY(shown.width() <= window->ui->ShowRender->width());
    QCOMPARE(shown.width(), std::min(window->ui->ShowRender->width(),
                                     int(qint64(window->ui->ShowRender->height()) * 370000 / 394)));
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The one-bit canvas is about 18 MiB; the preview must not widen the
    // whole ribbon to 32 bits a pixel (570 MiB) on the way to the label.
    if (!TESVALUN_UNDER_ASAN && before > 0) {
        const qint64 canvasKiB = window->ribbonImage->sizeInBytes() / 1024;
        qInfo("100 m preview: peak resident size grew by %lld KiB for a %lld KiB canvas", peak - before, canvasKiB);
        QVERIFY2(peak - before <= 3 * canvasKiB + 32 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB for a %2 KiB canvas").arg(peak - before).arg(canvasKiB)));
    }
}

// The printer render of a 100 m ribbon on a page of its size (106 x 100000 mm,
// set up as the print command does) ends the painter and leaves one page of
// that size in the file.
void TestRobustness::hundredMetreRibbonPrints()
{
    applyDesign(*window, {{"CLargo", 10000.0}, {"IMGD", true}, {"IEspacio1", 20.0}, {"IAltura1", 8.0},
                          {"image1", folder->file(QStringLiteral("small.bmp"))}});
    window->renderRibbon(nullptr);
    const int widthMm = int(window->ribbonHeightPx / window->pixelRateH);
    const int lengthMm = int(window->ribbonWidthPx / window->pixelRate);
    QCOMPARE(lengthMm, 100000);
    QCOMPARE(widthMm, 106);

    const QString pdf = folder->file(QStringLiteral("hundred-metres.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    printer.setPaperSize(QSizeF(widthMm, lengthMm), QPrinter::Millimeter);
    printer.setFullPage(true);
    printer.setPageMargins(5, 5, 5, 5, QPrinter::Millimeter);
    printer.setOrientation(QPrinter::Landscape);
    QT_WARNING_POP
    QPainter painter;
    QVERIFY(painter.begin(&printer));
    window->renderRibbon(&painter);
    QVERIFY(!painter.isActive());

    const QByteArray bytes = fileBytes(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(bytes.count("/Type /Page\n"), 1);
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(bytes.constData(), bytes.size()));
    QVERIFY(match.hasMatch());
    const double longSide = std::max(match.captured(1).toDouble(), match.captured(2).toDouble());
    const double shortSide = std::min(match.captured(1).toDouble(), match.captured(2).toDouble());
    QVERIFY2(qAbs(longSide - lengthMm * 72 / 25.4) < 2, qPrintable(match.captured(0)));
    QVERIFY2(qAbs(shortSide - widthMm * 72 / 25.4) < 2, qPrintable(match.captured(0)));
}

void TestRobustness::canvasLimitDecidesThePreview_data()
{
    QTest::addColumn<double>("lengthCm");
    QTest::addColumn<bool>("fits");

    // 394 pixels high: 2^30 pixels end at a length of 2725258 pixels.
    QTest::newRow("just inside") << 73650.0 << true;
    QTest::newRow("just past") << 73660.0 << false;
    QTest::newRow("far past") << 1e9 << false;
}

void TestRobustness::canvasLimitDecidesThePreview()
{
    QFETCH(double, lengthCm);
    QFETCH(bool, fits);

    applyDesign(*window, {{"CLargo", lengthCm}});
    window->renderRibbon(nullptr);
    QCOMPARE(window->ribbonHeightPx, 394);
    QCOMPARE(canvasFits(window->ribbonWidthPx, window->ribbonHeightPx), fits);
    QCOMPARE(window->ribbonImage->isNull(), !fits);
    QCOMPARE(shownPixmap(*window).isNull(), !fits);
    if (fits)
        QVERIFY(window->ribbonImage->sizeInBytes() <= MaxCanvasPixels / 8 + window->ribbonImage->height() * 4);
    const QString fault = renderFault(*window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
